/*
 * Each unit is a single bit, so a set of accepted units fits in one value. Composite members such
 * as LENGTH or NUMERIC are unions of bits, and operator& tests membership. Example: Unit::EM &
 * Unit::LENGTH is EM, so Any is true, while Unit::DEG & Unit::LENGTH is UNKNOWN.
 */
#pragma once

namespace Rml {

enum class Unit {
    UNKNOWN = 0, KEYWORD = 1 << 0, STRING = 1 << 1, COLOUR = 1 << 2, RATIO = 1 << 3, NUMBER = 1 << 4,
    PERCENT = 1 << 5, PX = 1 << 6, DP = 1 << 7, VW = 1 << 8, VH = 1 << 9, X = 1 << 10, EM = 1 << 11,
    REM = 1 << 12, INCH = 1 << 13, CM = 1 << 14, MM = 1 << 15, PT = 1 << 16, PC = 1 << 17,
    PPI_UNIT = INCH | CM | MM | PT | PC, DEG = 1 << 18, RAD = 1 << 19, TRANSFORM = 1 << 20,
    TRANSITION = 1 << 21, ANIMATION = 1 << 22, DECORATOR = 1 << 23, FILTER = 1 << 24,
    FONTEFFECT = 1 << 25, COLORSTOPLIST = 1 << 26, BOXSHADOWLIST = 1 << 27,
    LENGTH = PX | DP | VW | VH | EM | REM | PPI_UNIT, LENGTH_PERCENT = LENGTH | PERCENT,
    NUMBER_PERCENT = NUMBER | PERCENT, NUMBER_LENGTH_PERCENT = NUMBER | LENGTH | PERCENT,
    DP_SCALABLE_LENGTH = DP | PPI_UNIT, ANGLE = DEG | RAD, NUMERIC = NUMBER_LENGTH_PERCENT | ANGLE | X
};
constexpr Unit operator|(Unit a, Unit b) { return Unit(int(a) | int(b)); }
constexpr Unit operator&(Unit a, Unit b) { return Unit(int(a) & int(b)); }
// UNKNOWN is zero, so Any is false exactly when an intersection is empty.
constexpr bool Any(Unit u) { return u != Unit::UNKNOWN; }

} // namespace Rml
