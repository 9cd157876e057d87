// The application services' globals, for a program that links the layers up to the scene graph
// (or the element tree) without the program's own definitions. Include it in one file only.
#pragma once
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"

d3d_app g_app;
input_manager g_input_manager;
sound_manager g_sound_manager;
speech g_speech;
namespace {
const std::string no_scenery, no_vehicle;
}
file_util g_file_util(no_scenery, no_vehicle);
