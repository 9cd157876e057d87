# The source folders form one stack, lowest first: each folder includes only from itself and
# the folders before it. A subsystem that joins goes in its place in the build order; a folder
# with no sources yet is skipped. A layer's sub-folders (its rooms) are part of it: the
# check and the layer's library take them in, and an include names the layer first
# ("vehicle/physics/element.h").
set(QUELMAR_LAYERS
  platform     # our stand-in for the system interfaces: the only code that calls SDL, GL, OpenAL...
  app          # application services: d3d_app, log, files, input, sound, speech, mouse
  scene_graph  # frame and every node class, camera, light; what it asks of the world (graph_world)
  world        # the world context (scene_proxie)
  gui          # the GUI toolkit: overlay drawing, fonts, windows and rects
  effects      # smoke, flame, trail, wake, floater: the continuous effect nodes
  scenery      # animals, sound emitters, arrays, decals, blinkers: the scenery objects
  environment  # terrain, sea, sky, clouds, stars, rain, globe
  panels       # cockpit panels, instruments, value bindings
  vehicle      # the vehicle record and its operations
  navigation   # GPS, radar, echo sounder, sonar, chart plotter; what they ask of the scene (nav_scene)
  net          # the game messages between copies in a session, and the session
  scene        # the scene: start-up, frame update, render sequence
  design       # design tools and the imports of older sceneries and vehicles
  dialogs      # the menu bar, the start screen and the program's windows; link_dialogs() registers them
  program      # entry, main loop, window procedures, the globals in their order
)
