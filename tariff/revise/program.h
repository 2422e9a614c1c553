#pragma once

#include "tariff/program.h"

namespace revise {

// tariff-revise: the later revision of the 2022 tariff, 86 codes split into
// two subdivided codes with rates of their own and 172 rate changes, on top
// of tariff-remap's work, with the marker column y2022_1.
const tariff::Program& program();

} // namespace revise
