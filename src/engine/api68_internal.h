// For the engine's own tests, benchmarks and fuzz targets: the machine behind
// an instance, to look at its RAM and CPU.
#pragma once

#include "engine/api68.h"
#include "engine/machine.h"

machine* api68_machine(api68_t* engine);
