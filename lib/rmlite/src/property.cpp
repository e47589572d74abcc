/*
 * Turns stored property values back into text, extracts numeric values and merges property
 * dictionaries. ToString chooses a format from the unit. Keywords go back to their names through
 * the definition's parameter map, colours become rgba(), transforms use their own ToString, and
 * numeric units print the number followed by its suffix. Import copies every entry of another
 * dictionary over this one and can override specificity.
 */
#include "rmlite/Property.h"

#include <cstdio>

#include "rmlite/PropertyDefinition.h"
#include "rmlite/PropertyDictionary.h"

namespace Rml {

namespace {

// Reverse of the parser's suffix table. Units without a text suffix, such as a bare number, give
// an empty string.
const char* unit_suffix(Unit unit)
{
    switch (unit) {
    case Unit::PERCENT: return "%";
    case Unit::PX: return "px";
    case Unit::DP: return "dp";
    case Unit::VW: return "vw";
    case Unit::VH: return "vh";
    case Unit::X: return "x";
    case Unit::EM: return "em";
    case Unit::REM: return "rem";
    case Unit::INCH: return "in";
    case Unit::CM: return "cm";
    case Unit::MM: return "mm";
    case Unit::PT: return "pt";
    case Unit::PC: return "pc";
    case Unit::DEG: return "deg";
    case Unit::RAD: return "rad";
    default: return "";
    }
}

} // namespace

String Property::ToString() const
{
    char buf[64];
    switch (unit) {
    case Unit::KEYWORD:
        if (definition) {
            String name = definition->KeywordName(value.Get<int>());
            if (!name.empty())
                return name;
        }
        // Falls back to the raw integer when there is no definition or no keyword maps to this
        // value.
        return std::to_string(value.Get<int>());
    case Unit::COLOUR: {
        const Colourb c = value.Get<Colourb>();
        std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%d)", c.red, c.green, c.blue, c.alpha);
        return buf;
    }
    case Unit::TRANSFORM: {
        const TransformPtr t = value.Get<TransformPtr>();
        return t ? t->ToString() : "none";
    }
    case Unit::STRING: return value.Get<String>();
    default:
        if (Any(unit & Unit::NUMERIC)) {
            // %g drops trailing zeros, so 12.5 px prints as "12.5px" and 2 px prints as "2px".
            std::snprintf(buf, sizeof buf, "%g%s", double(value.Get<float>()), unit_suffix(unit));
            return buf;
        }
        return value.Get<String>();
    }
}

NumericValue Property::GetNumericValue() const
{
    // Non-numeric units give a default-constructed NumericValue rather than failing.
    if (!Any(unit & Unit::NUMERIC))
        return {};
    return {value.Get<float>(), unit};
}

void PropertyDictionary::Import(const PropertyDictionary& other, int specificity)
{
    for (const auto& [id, p] : other.properties_) {
        Property copy = p;
        // A negative specificity keeps each copied property's own specificity. An entry with the
        // same id is overwritten by the imported one.
        if (specificity >= 0)
            copy.specificity = specificity;
        properties_[id] = copy;
    }
}

} // namespace Rml
