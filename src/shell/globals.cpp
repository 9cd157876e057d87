// The program's global objects, constructed in this order before the entry runs and destroyed
// in the reverse order at exit (the application object last, which writes the log).
#include "shell/d3d_app.h"
#include "shell/file_util.h"
#include "shell/input_manager.h"
#include "shell/sound_manager.h"
#include "shell/speech.h"
#include "world/scene.h"
#include "world/scene_proxie.h"

d3d_app g_app;
input_manager g_input_manager;
sound_manager g_sound_manager;
speech g_speech;
scene_proxie g_scene_proxie;
file_util g_file_util(g_scene_proxie);  // reads the world context's scenery and vehicle folders
scene g_scene;
