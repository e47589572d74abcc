// The colour combiner's (A - B) * C + D per cycle as readable text, each input named and
// its raw field value beside it: "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)".
// Word 0 holds the set-combine command's bits 32-55 in its low 24 bits, word 1 its bits 0-31.
#pragma once

#include <cstdint>
#include <string>

namespace Lumira {

// A colour input index 0 to 20 by name; "" outside that range.
const char *colorCombinerInputName(uint32_t index);

// Any nonzero cycle selects cycle 1.
std::string colorCombinerText(uint32_t word0, uint32_t word1, uint8_t cycle);
std::string alphaCombinerText(uint32_t word0, uint32_t word1, uint8_t cycle);

} // namespace Lumira
