// The two pictures a vehicle keeps in its folder as caches: deck.dds, the top view of the hull cut
// at deck height that hides the water inside it, and profile.dds, the side view of the hull that
// gives its profile table. Each is made once from the model when it is missing (or, for the
// profile, of the wrong shape) and written whole; when the folder cannot be written the picture
// made in memory serves this run. The loader runs them through g_vehicle_load_steps.
#pragma once

class vehicle;

// Loads deck.dds, or makes and saves it; nothing unless the settings or the vehicle hide the water.
void load_deck_texture(vehicle& v);
// Releases the deck texture and deletes deck.dds from the vehicle's own folder.
void delete_deck_texture(vehicle& v);
// Boats and submarines: fills `profile` from profile.dds (made and saved when missing or not
// 256 x 256 texels of 32 bits), then the catamaran test.
void load_profile_texture(vehicle& v);
