/*
 * Converts CSS-like value text into Property values for the built-in parser kinds: numbers with
 * units, keywords, strings, colours and transform lists. Most parsers first lowercase and trim the
 * text. parse_number_unit underlies lengths, colour channels, hsl arguments and transform
 * arguments. Each ParseValue writes the value and unit into the property only on success and
 * otherwise returns false, leaving the property as it was. Colours accept hex, rgb()/rgba(),
 * hsl()/hsla() and a fixed name table, and transforms become a list of 2D primitives.
 */
#include "property_parsers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "rmlite/StringUtilities.h"

namespace Rml {

namespace {

struct UnitName {
    const char* name;
    Unit unit;
};
// Each name is compared exactly against the already-lowercased text after the number, so the unit
// must follow the number with no space.
constexpr UnitName unit_names[] = {{"px", Unit::PX}, {"dp", Unit::DP}, {"%", Unit::PERCENT}, {"em", Unit::EM},
    {"rem", Unit::REM}, {"vw", Unit::VW}, {"vh", Unit::VH}, {"in", Unit::INCH}, {"cm", Unit::CM}, {"mm", Unit::MM},
    {"pt", Unit::PT}, {"pc", Unit::PC}, {"deg", Unit::DEG}, {"rad", Unit::RAD}, {"x", Unit::X}};

String lower_trimmed(const String& value) { return StringUtilities::ToLower(StringUtilities::StripWhitespace(value)); }

} // namespace

bool parse_number_unit(const String& text, float& number, Unit& unit)
{
    const String s = lower_trimmed(text);
    if (s.empty())
        return false;
    const char* begin = s.c_str();
    char* end = nullptr;
    // For "12.5px" this gives 12.5 with end at "px". For "5em", strtof stops before the 'e'
    // because no exponent digits follow, so the suffix is "em".
    const float f = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(f))
        return false;
    // strtof accepts forms like "inf", "nan" and hex floats; keep to plain decimals.
    for (const char* p = begin; p < end; ++p)
        if (!(std::isdigit((unsigned char)*p) || *p == '.' || *p == '-' || *p == '+' || *p == 'e'))
            return false;
    const String suffix(end);
    number = f;
    // An empty remainder is a bare number. Otherwise the remainder must be a whole unit name, so
    // "10 px" and "10pxx" both fail.
    if (suffix.empty()) {
        unit = Unit::NUMBER;
        return true;
    }
    for (const UnitName& u : unit_names)
        if (suffix == u.name) {
            unit = u.unit;
            return true;
        }
    return false;
}

bool PropertyParserNumber::ParseValue(Property& property, const String& value, const ParameterMap&) const
{
    float number = 0;
    Unit unit = Unit::UNKNOWN;
    if (!parse_number_unit(value, number, unit))
        return false;
    // NUMBER is kept as it is when the allowed flags include it. Otherwise the fallback below
    // applies. A unit outside the allowed flag set is rejected, for example "45deg" given to a
    // length parser.
    if (unit == Unit::NUMBER) {
        if (!Any(allowed_ & Unit::NUMBER)) {
            // A bare number is read in the default unit (px for lengths, deg for angles).
            if (default_unit_ == Unit::UNKNOWN)
                return false;
            unit = default_unit_;
        }
    } else if (!Any(allowed_ & unit)) {
        return false;
    }
    property.value = number;
    property.unit = unit;
    return true;
}

bool PropertyParserKeyword::ParseValue(Property& property, const String& value, const ParameterMap& parameters) const
{
    // The map holds keyword names mapped to integers. The integer is what gets stored, and
    // ToString maps it back to the name.
    auto it = parameters.find(lower_trimmed(value));
    if (it == parameters.end())
        return false;
    property.value = it->second;
    property.unit = Unit::KEYWORD;
    return true;
}

bool PropertyParserString::ParseValue(Property& property, const String& value, const ParameterMap&) const
{
    String s = StringUtilities::StripWhitespace(value);
    // Removes one matching pair of outer quotes, so 'Arial' becomes Arial. A lone quote or a
    // mismatched pair stays as text. This parser never fails.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    property.value = s;
    property.unit = Unit::STRING;
    return true;
}

namespace {

struct NamedColour {
    const char* name;
    Colourb colour;
};
// The transparent entry is white with zero alpha.
constexpr NamedColour named_colours[] = {{"black", {0, 0, 0}}, {"silver", {192, 192, 192}}, {"gray", {128, 128, 128}},
    {"grey", {128, 128, 128}}, {"white", {255, 255, 255}}, {"maroon", {128, 0, 0}}, {"red", {255, 0, 0}},
    {"orange", {255, 165, 0}}, {"purple", {128, 0, 128}}, {"fuchsia", {255, 0, 255}}, {"green", {0, 128, 0}},
    {"lime", {0, 255, 0}}, {"olive", {128, 128, 0}}, {"yellow", {255, 255, 0}}, {"navy", {0, 0, 128}},
    {"blue", {0, 0, 255}}, {"teal", {0, 128, 128}}, {"aqua", {0, 255, 255}}, {"transparent", {255, 255, 255, 0}}};

int hex_digit(char c)
{
    // Only lowercase hex letters are recognised, which works because callers pass lowercased text.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool parse_hex(const String& s, Colourb& out)
{
    // n counts the digits after the leading '#'.
    const size_t n = s.size() - 1;
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return false;
    int digits[8];
    for (size_t i = 0; i < n; ++i)
        if ((digits[i] = hex_digit(s[i + 1])) < 0)
            return false;
    byte c[4] = {0, 0, 0, 255};
    // Short forms repeat each digit, which is the same as digit * 17. "#f80" gives 15*17 = 255,
    // 8*17 = 136 and 0. Alpha stays 255 unless a fourth digit or fourth pair is given.
    if (n <= 4) {
        for (size_t i = 0; i < n; ++i)
            c[i] = byte(digits[i] * 17);
    } else {
        for (size_t i = 0; i < n / 2; ++i)
            c[i] = byte(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// A channel of rgb(): 0-255 or a percentage of 255.
bool parse_channel(const String& s, float& out)
{
    float n = 0;
    Unit u = Unit::UNKNOWN;
    if (!parse_number_unit(s, n, u))
        return false;
    // A percentage scales to 0-255, so "50%" gives 127.5, which the caller rounds to 128. Other
    // units fail, and the result is clamped to 0-255.
    if (u == Unit::PERCENT)
        n = n * 255.f / 100.f;
    else if (u != Unit::NUMBER)
        return false;
    out = std::clamp(n, 0.f, 255.f);
    return true;
}

float hue_to_rgb(float p, float q, float t)
{
    // Wraps t once into [0, 1], then evaluates the piecewise ramp between p and q for one colour
    // channel.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.f / 3)
        return p + (q - p) * (2.f / 3 - t) * 6;
    return p;
}

bool parse_function_colour(const String& s, Colourb& out)
{
    const size_t open = s.find('('), close = s.rfind(')');
    if (open == String::npos || close == String::npos || close < open)
        return false;
    // The function name is everything before '(' and is not trimmed.
    const String name = s.substr(0, open);
    StringList args;
    StringUtilities::ExpandString(args, s.substr(open + 1, close - open - 1), ',');
    if (name == "rgb" || name == "rgba") {
        if (args.size() != 3 && args.size() != 4)
            return false;
        float c[4] = {0, 0, 0, 255};
        // An optional fourth rgba argument goes through the same 0-255 channel scale as the colour
        // channels.
        for (size_t i = 0; i < args.size(); ++i)
            if (!parse_channel(args[i], c[i]))
                return false;
        out = {byte(std::lround(c[0])), byte(std::lround(c[1])), byte(std::lround(c[2])), byte(std::lround(c[3]))};
        return true;
    }
    if (name == "hsl" || name == "hsla") {
        if (args.size() != 3 && args.size() != 4)
            return false;
        float h = 0, sat = 0, l = 0, a = 1;
        Unit u1, u2, u3, u4;
        if (!parse_number_unit(args[0], h, u1) || !parse_number_unit(args[1], sat, u2) ||
            !parse_number_unit(args[2], l, u3))
            return false;
        // Hue may be bare or in degrees, while saturation and lightness must be percentages.
        if (u2 != Unit::PERCENT || u3 != Unit::PERCENT || (u1 != Unit::NUMBER && u1 != Unit::DEG))
            return false;
        if (args.size() == 4) {
            if (!parse_number_unit(args[3], a, u4))
                return false;
            // An alpha given as a percentage is divided by 100. Otherwise it is taken as a 0-1
            // fraction.
            a = u4 == Unit::PERCENT ? a / 100.f : a;
        }
        // Wraps hue into [0, 1). For -30, fmod gives -30, adding 360 gives 330, and the result is
        // 330/360.
        h = std::fmod(std::fmod(h, 360.f) + 360.f, 360.f) / 360.f;
        sat = std::clamp(sat / 100.f, 0.f, 1.f);
        l = std::clamp(l / 100.f, 0.f, 1.f);
        a = std::clamp(a, 0.f, 1.f);
        // Example hsl(0, 100%, 50%): l = 0.5, so q = 0.5 + 1 - 0.5 = 1 and p = 0. Red uses t = 1/3
        // and gets q = 1. Green uses t = 0 and gets 0. Blue's t = -1/3 wraps to 2/3 and gets p =
        // 0. The result is (255, 0, 0, 255).
        const float q = l < 0.5f ? l * (1 + sat) : l + sat - l * sat, p = 2 * l - q;
        auto to_byte = [](float v) { return byte(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
        out = {to_byte(hue_to_rgb(p, q, h + 1.f / 3)), to_byte(hue_to_rgb(p, q, h)), to_byte(hue_to_rgb(p, q, h - 1.f / 3)),
            to_byte(a)};
        return true;
    }
    return false;
}

} // namespace

bool PropertyParserColour::ParseValue(Property& property, const String& value, const ParameterMap&) const
{
    const String s = lower_trimmed(value);
    if (s.empty())
        return false;
    Colourb colour;
    bool ok = false;
    // A leading '#' or any '(' decides the syntax. Anything else must exactly match one of the
    // named colours.
    if (s[0] == '#') {
        ok = parse_hex(s, colour);
    } else if (s.find('(') != String::npos) {
        ok = parse_function_colour(s, colour);
    } else {
        for (const NamedColour& c : named_colours)
            if (s == c.name) {
                colour = c.colour;
                ok = true;
            }
    }
    if (!ok)
        return false;
    property.value = colour;
    property.unit = Unit::COLOUR;
    return true;
}

namespace {

bool parse_translate_value(const String& s, Transforms::TranslateValue& out)
{
    float n = 0;
    Unit u = Unit::UNKNOWN;
    if (!parse_number_unit(s, n, u))
        return false;
    // A bare number is taken as pixels, and any unit must be a length or a percentage.
    if (u == Unit::NUMBER)
        u = Unit::PX;
    if (!Any(u & Unit::LENGTH_PERCENT))
        return false;
    out = {n, u};
    return true;
}

bool parse_angle(const String& s, float& degrees)
{
    float n = 0;
    Unit u = Unit::UNKNOWN;
    if (!parse_number_unit(s, n, u))
        return false;
    // Radians are converted to degrees. A unitless value is accepted only when it is 0, so "0"
    // passes but "45" fails.
    if (u == Unit::RAD)
        n = n * 180.f / 3.14159265358979f;
    else if (u != Unit::DEG && !(u == Unit::NUMBER && n == 0.f))
        return false;
    degrees = n;
    return true;
}

bool parse_plain_number(const String& s, float& out)
{
    Unit u = Unit::UNKNOWN;
    return parse_number_unit(s, out, u) && u == Unit::NUMBER;
}

bool parse_primitive(const String& name, const StringList& args, TransformPrimitive& out)
{
    const size_t n = args.size();
    if (name == "translate" && (n == 1 || n == 2)) {
        Transforms::Translate2D t;
        if (!parse_translate_value(args[0], t.x) || (n == 2 && !parse_translate_value(args[1], t.y)))
            return false;
        // A single translate argument moves only along x.
        if (n == 1)
            t.y = {0, Unit::PX};
        out = t;
        return true;
    }
    if ((name == "translatex" || name == "translatey") && n == 1) {
        Transforms::Translate2D t;
        // Only the named axis is filled. The other keeps Translate2D's default.
        if (!parse_translate_value(args[0], name == "translatex" ? t.x : t.y))
            return false;
        out = t;
        return true;
    }
    if (name == "scale" && (n == 1 || n == 2)) {
        Transforms::Scale2D s;
        if (!parse_plain_number(args[0], s.x))
            return false;
        // One scale argument applies to both axes.
        s.y = s.x;
        if (n == 2 && !parse_plain_number(args[1], s.y))
            return false;
        out = s;
        return true;
    }
    if ((name == "scalex" || name == "scaley") && n == 1) {
        Transforms::Scale2D s;
        if (!parse_plain_number(args[0], name == "scalex" ? s.x : s.y))
            return false;
        out = s;
        return true;
    }
    if ((name == "rotate" || name == "rotatez") && n == 1) {
        Transforms::Rotate2D r;
        if (!parse_angle(args[0], r.degrees))
            return false;
        out = r;
        return true;
    }
    if ((name == "skew" && (n == 1 || n == 2)) || ((name == "skewx" || name == "skewy") && n == 1)) {
        Transforms::Skew2D k;
        float a = 0, b = 0;
        if (!parse_angle(args[0], a) || (n == 2 && !parse_angle(args[1], b)))
            return false;
        // skewy puts its one angle in y. skew and skewx fill x, and y gets the second angle or 0.
        if (name == "skewy")
            k.y_degrees = a;
        else {
            k.x_degrees = a;
            k.y_degrees = b;
        }
        out = k;
        return true;
    }
    if (name == "matrix" && n == 6) {
        Transforms::Matrix2D m;
        // The six numbers go to m.values in argument order and must all be unitless.
        for (size_t i = 0; i < 6; ++i)
            if (!parse_plain_number(args[i], m.values[i]))
                return false;
        out = m;
        return true;
    }
    return false;
}

} // namespace

bool PropertyParserTransform::ParseValue(Property& property, const String& value, const ParameterMap&) const
{
    const String s = lower_trimmed(value);
    // "none" yields an empty primitive list, which differs from blank input, which fails below.
    if (s == "none") {
        property.value = Transform::MakeProperty({});
        property.unit = Unit::TRANSFORM;
        return true;
    }
    Transform::PrimitiveList list;
    size_t pos = 0;
    // Each pass reads one name(args) call, and the first ')' after '(' ends it. No separator is
    // needed between calls, so "translate(10px) rotate(45deg)" and "scale(2)rotate(0)" each give
    // two primitives.
    while (pos < s.size()) {
        while (pos < s.size() && StringUtilities::IsWhitespace(s[pos]))
            ++pos;
        if (pos >= s.size())
            break;
        const size_t open = s.find('(', pos);
        if (open == String::npos)
            return false;
        const size_t close = s.find(')', open);
        if (close == String::npos)
            return false;
        const String name = StringUtilities::StripWhitespace(s.substr(pos, open - pos));
        StringList args;
        StringUtilities::ExpandString(args, s.substr(open + 1, close - open - 1), ',');
        TransformPrimitive primitive;
        // An unknown name, a wrong argument count or a bad argument rejects the whole value.
        if (!parse_primitive(name, args, primitive))
            return false;
        list.push_back(primitive);
        pos = close + 1;
    }
    // Blank or whitespace-only text reaches here with no primitives and is rejected.
    if (list.empty())
        return false;
    property.value = Transform::MakeProperty(std::move(list));
    property.unit = Unit::TRANSFORM;
    return true;
}

} // namespace Rml
