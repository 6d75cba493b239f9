#pragma once
// The allocation counter for tests and benchmarks (the engine's own, which every program links).
#include "platform/scene/Allocations.h"
