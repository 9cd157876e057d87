// What a situation file keeps of a vehicle beyond its record, read from the vehicle.
#pragma once

class vehicle;
struct vehicle_saved_state;

// Fuel, sails, automatic pilot, route, broken state, docking word, switches, lights and the tow:
// the values the situation's vehicle block carries and applying it puts back.
void fill_saved_state(const vehicle& v, vehicle_saved_state& out);
