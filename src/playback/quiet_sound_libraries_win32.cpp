#include "quiet_sound_libraries.hpp"

// A GUI-subsystem program has no standard error a user would see.
void quietSoundLibraries() {}
