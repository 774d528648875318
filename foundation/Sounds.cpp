/*
 * Defines the shared sound slots, constant-initialised so early callers get silence.
 */
#include "foundation/Sounds.h"

constinit TSoundHooks SoundHooks;
