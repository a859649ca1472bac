// For the engine's own tests, benchmarks and fuzz targets: the machine behind
// an instance, to look at its RAM and CPU.
#pragma once

#include "engine/api68.h"
#include "engine/machine.h"

machine* api68_machine(api68_t* engine);

// api68_find_loop with its hash cut to the bits of `hash_mask` (0: every state
// is a candidate), so that tests can see each candidate confirmed in full.
int api68_find_loop_hashed(api68_t* engine, int track, api68_loop_t* search, uint64_t hash_mask);
