/*
 * Defines the shared operations table, whose entries are empty until assigned.
 */
#include "vehicle/vehicle.h"

vehicle_operations g_vehicle_operations;
