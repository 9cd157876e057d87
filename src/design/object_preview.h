// The preview of a scenery object file in a picture rect, by the file's ending: a model's
// thumbnail, a texture, a blink definition's model, a weapon's picture, or a sound played once.
// Shared by the Scenery Object Design and Objects Management windows.
#pragma once
#include <string>

class gui_rect;

// Releases the picture and stops the preview sound played before.
void release_object_preview(gui_rect* picture);
// `model_zoom` for a model's thumbnail.
void show_object_preview(gui_rect* picture, const std::string& path, float model_zoom);
