/*
 * Parses CSS-style color text for the style sheet library and adds an element whose attributes
 * apply theme colors. Text starting with '#' is read as hex, and text starting with "rgb" as rgb()
 * or rgba(). Anything else is looked up case-insensitively in a keyword table that mixes fixed
 * names with the theme palette. install_color_support registers one static parser and one static
 * element instancer, so the pointers handed to the library stay valid.
 */
#include "tivraui/color_parser.h"

#include <algorithm>
#include <cstdlib>

#include "rmlite/ElementInstancer.h"
#include "rmlite/Factory.h"
#include "rmlite/StringUtilities.h"
#include "rmlite/StyleSheetSpecification.h"
#include "tivraui/element.h"

namespace tivraui {

// Shared by every parser instance and filled by the constructor; parse only reads it.
std::unordered_map<std::string, Color> PropertyParserColorHack::keywords;

namespace {

// Lowercases ASCII letters only; all other bytes are left as they are.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Expects v to start with '#'. Example: "#f80" doubles each digit to "ff8800", gains "ff" alpha
// and yields (255, 136, 0, 255). Any length other than 3, 4, 6 or 8 digits, or any non-hex digit,
// gives nullopt.
std::optional<Color> parse_hex(const std::string& v)
{
    const std::string digits = v.substr(1);
    std::string expanded;
    if (digits.size() == 3 || digits.size() == 4) {
        for (char c : digits)
            expanded += {c, c};
    } else if (digits.size() == 6 || digits.size() == 8) {
        expanded = digits;
    } else {
        return std::nullopt;
    }
    if (expanded.size() == 6)
        expanded += "ff";
    uint8_t channels[4];
    for (int i = 0; i < 4; ++i) {
        const int hi = hex_digit(expanded[size_t(i * 2)]), lo = hex_digit(expanded[size_t(i * 2 + 1)]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        channels[i] = uint8_t(hi * 16 + lo);
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

uint8_t clamp_channel(int value) { return uint8_t(std::clamp(value, 0, 255)); }

std::optional<Color> parse_rgb(const std::string& v)
{
    const size_t open = v.find('(');
    if (open == std::string::npos)
        return std::nullopt;
    const size_t close = v.rfind(')');
    // Takes the text between the first '(' and the last ')', or up to the end when no ')' follows
    // the '('.
    const std::string inner = v.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
    Rml::StringList values;
    Rml::StringUtilities::ExpandString(values, inner, ',');
    // The prefix is at least "rgb", so the fourth character exists whenever it is read.
    const bool has_alpha = v.size() > 3 && v[3] == 'a';
    // rgb() needs exactly three values and rgba() exactly four, so "rgb(1,2)" fails here.
    if (values.size() != (has_alpha ? 4u : 3u))
        return std::nullopt;
    if (!has_alpha)
        values.push_back("255");
    auto percent = [](const std::string& s) { return !s.empty() && s.back() == '%'; };
    uint8_t channels[4];
    for (int i = 0; i < 3; ++i) {
        const std::string& s = values[size_t(i)];
        // A percentage is scaled by 2.55 and a plain number is taken as is, both clamped to
        // 0..255. For example, "50%" gives 127 and "300" gives 255.
        channels[i] = clamp_channel(percent(s) ? int(float(std::atof(s.c_str())) * 2.55f) : std::atoi(s.c_str()));
    }
    const std::string& a = values[3];
    if (!has_alpha)
        channels[3] = 255;
    else
        channels[3] = clamp_channel(percent(a) ? int(float(std::atof(a.c_str())) * 2.55f) : int(float(std::atof(a.c_str())) * 255.f));
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

// Attribute names, each paired with the palette index that OnAttributeChange passes to set_color.
constexpr std::pair<const char*, uint32_t> kAttributeColors[] = {
    {"primary", 16}, {"secondary", 24}, {"warning", 32}, {"danger", 40}, {"success", 48},
};

} // namespace

PropertyParserColorHack::PropertyParserColorHack()
{
    keywords = {
        {"black", {0, 0, 0, 255}}, {"silver", {192, 192, 192, 255}}, {"gray", {128, 128, 128, 255}},
        {"grey", {128, 128, 128, 255}}, {"white", {255, 255, 255, 255}}, {"maroon", {128, 0, 0, 255}},
        {"red", {255, 0, 0, 255}}, {"orange", {255, 165, 0, 255}}, {"purple", {128, 0, 128, 255}},
        {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}}, {"lime", {0, 255, 0, 255}},
        {"olive", {128, 128, 0, 255}}, {"yellow", {255, 255, 0, 255}}, {"navy", {0, 0, 128, 255}},
        {"blue", {0, 0, 255, 255}}, {"teal", {0, 128, 128, 255}}, {"aqua", {0, 255, 255, 255}},
        {"transparent", {0, 0, 0, 0}}, {"whitesmoke", {245, 245, 245, 255}},
    };
    // Palette names are lowercased to match parse's lookup. They are written after the fixed
    // names, so a palette entry with the same name replaces the fixed one.
    for (uint32_t i = 0; i < theme::kPaletteSize; ++i)
        keywords[lower(theme::get_color_name(i))] = *theme::get_color(i);
}

std::optional<Color> PropertyParserColorHack::parse(const std::string& value)
{
    if (value.empty())
        return std::nullopt;
    if (value[0] == '#')
        return parse_hex(value);
    if (value.starts_with("rgb"))
        return parse_rgb(value);
    const auto it = keywords.find(lower(value));
    if (it == keywords.end())
        return std::nullopt;
    return it->second;
}

// Any text that parse rejects is reported to the library as a failure, and property is left
// untouched.
bool PropertyParserColorHack::ParseValue(Rml::Property& property, const Rml::String& value, const Rml::ParameterMap&) const
{
    const std::optional<Color> color = parse(value);
    if (!color)
        return false;
    property.value = Rml::Variant(Rml::Colourb(color->r, color->g, color->b, color->a));
    property.unit = Rml::Unit::COLOUR;
    return true;
}

ElementColor::ElementColor(const Rml::String& tag) : Rml::Element(tag)
{
    SetProperty(Rml::PropertyId::Display, Rml::Property(int(Rml::Style::Display::Inline), Rml::Unit::KEYWORD));
}

void ElementColor::OnAttributeChange(const Rml::ElementAttributes& changed)
{
    Rml::Element::OnAttributeChange(changed);
    // Each changed attribute named in kAttributeColors applies its palette color through a
    // temporary wrapper around this library element.
    for (const auto& [name, value] : changed) {
        for (const auto& [attribute, index] : kAttributeColors) {
            if (name == attribute) {
                tivraui::Element wrapper(kNullResource, this);
                wrapper.set_color(index, -1);
            }
        }
    }
}

void install_color_support()
{
    // Function-local statics are built once and live until program exit, so a second call
    // registers the same objects again.
    static Rml::ElementInstancerGeneric<ElementColor> instancer;
    static PropertyParserColorHack parser;
    Rml::Factory::RegisterElementInstancer("tivra-color", &instancer);
    Rml::StyleSheetSpecification::RegisterParser("color", &parser);
}

} // namespace tivraui
