#pragma once

#include "tariff/program.h"

namespace remap {

// tariff-remap: the 2022 tariff nomenclature, 1,204 pairs of an old and a
// new code, carried into tarifi with the marker column y2022.
const tariff::Program& program();

} // namespace remap
