/*
 * Keeps the process-wide table of value parsers, property definitions and shorthands, and parses
 * declarations against it. registry() builds the table the first time it is used. Parsers live in
 * numbered slots that definitions refer to by index, so RegisterParser can swap a parser under
 * existing definitions. Each PropertyDefinition tries its parsers in the order they were added and
 * keeps the first success. Declarations go through parse_declaration, which expands shorthands
 * into longhands in a scratch dictionary and imports them only when every part has parsed.
 */
#include "rmlite/StyleSheetSpecification.h"

#include <cstdlib>

#include "property_parsers.h"
#include "rmlite/Log.h"
#include "rmlite/PropertyDictionary.h"
#include "rmlite/StringUtilities.h"
#include "value_tokens.h"

namespace Rml {

namespace {

// Describes how a shorthand spreads its value over its items.
struct Shorthand {
    ShorthandType type;
    StringList items; // property or shorthand names
};

struct PropertyRegistry {
    // Maps each slot index to a parser it does not own. Built-in parsers are also held in
    // owned_parsers, while parsers from RegisterParser are not owned by the registry.
    Vector<const PropertyParser*> parser_slots;
    // Maps each parser name to a slot index. Several names may share a slot, as colour and color
    // do.
    UnorderedMap<String, int> parser_names;
    Vector<UniquePtr<PropertyParser>> owned_parsers;
    Vector<UniquePtr<PropertyDefinition>> properties; // indexed by PropertyId
    UnorderedMap<String, PropertyId> property_names;
    UnorderedMap<String, Shorthand> shorthands;
    // Custom properties take ids from here upwards until MaxNumIds.
    int next_custom_id = int(PropertyId::NumDefinedIds);
    bool ready = false;

    // Fills the built-in tables; runs after construction because definitions look parsers up through registry().
    void Init();
    void builtin(PropertyId id, const char* name, const char* default_value, bool inherited, bool forces_layout,
        std::initializer_list<std::pair<const char*, const char*>> parsers);
    void add_parser(const String& name, UniquePtr<PropertyParser> parser)
    {
        // The new slot index equals the current size, so names, slots and owned parsers stay
        // aligned.
        parser_names[name] = int(parser_slots.size());
        parser_slots.push_back(parser.get());
        owned_parsers.push_back(std::move(parser));
    }
};

PropertyRegistry& registry()
{
    static PropertyRegistry instance;
    if (!instance.ready) {
        // ready is set before Init runs. The registry() calls that AddParser makes during Init
        // then return the half-built instance instead of starting Init again.
        instance.ready = true;
        instance.Init();
    }
    return instance;
}

constexpr const char* kLengthAuto = "auto";

} // namespace

PropertyDefinition::PropertyDefinition(PropertyId id, String name, String default_value, bool inherited, bool forces_layout)
    : id_(id), name_(std::move(name)), default_text_(std::move(default_value)), inherited_(inherited),
      forces_layout_(forces_layout)
{}

PropertyDefinition& PropertyDefinition::AddParser(const String& parser_name, const String& parser_parameters)
{
    const int slot = StyleSheetSpecification::GetParserSlot(parser_name);
    if (slot < 0) {
        Log::Message(Log::LT_ERROR, "Property '%s': unknown parser '%s'.", name_.c_str(), parser_name.c_str());
        return *this;
    }
    // Parameters map lowercased keyword names to integers. "none, auto" gives none = 0 and auto =
    // 1. An explicit value resets the counter, so "a, b=5, c" gives a = 0, b = 5 and c = 6.
    ParserSlot entry{slot, {}};
    StringList words;
    StringUtilities::ExpandString(words, parser_parameters, ',', true);
    int index = 0;
    for (const String& w : words) {
        const size_t eq = w.find('=');
        if (eq == String::npos) {
            entry.parameters[StringUtilities::ToLower(w)] = index++;
        } else {
            index = std::atoi(w.c_str() + eq + 1);
            entry.parameters[StringUtilities::ToLower(StringUtilities::StripWhitespace(w.substr(0, eq)))] = index++;
        }
    }
    parsers_.push_back(std::move(entry));
    // The default text is reparsed after each added parser, because it may only parse once a later
    // parser exists. For example, margin's "0px" fails the keyword parser and succeeds once
    // length_percent is added.
    ResolveDefault();
    return *this;
}

bool PropertyDefinition::ParseValue(Property& property, const String& value) const
{
    // Parsers are tried in the order they were added and the first success wins, so a keyword
    // listed before a length claims "auto" first. The unit is reset before each attempt so a
    // failed parser leaves no stale unit. Slots holding no parser are skipped.
    for (size_t i = 0; i < parsers_.size(); ++i) {
        const PropertyParser* parser = StyleSheetSpecification::GetParserInSlot(parsers_[i].parser_slot);
        property.unit = Unit::UNKNOWN;
        if (parser && parser->ParseValue(property, value, parsers_[i].parameters)) {
            property.definition = this;
            property.parser_index = int(i);
            return true;
        }
    }
    property.unit = Unit::UNKNOWN;
    return false;
}

void PropertyDefinition::ResolveDefault()
{
    Property p;
    // If the default text does not parse, the previous default is kept.
    if (ParseValue(p, default_text_))
        default_ = p;
}

String PropertyDefinition::KeywordName(int value) const
{
    // Reverse keyword lookup across every parser's parameter map. When values repeat, the first
    // one found in map order wins. An unmatched value gives an empty string, which ToString treats
    // as having no name.
    for (const ParserSlot& slot : parsers_)
        for (const auto& [name, v] : slot.parameters)
            if (v == value)
                return name;
    return {};
}

void PropertyRegistry::Init()
{
    add_parser("number", std::make_unique<PropertyParserNumber>(Unit::NUMBER, Unit::UNKNOWN));
    add_parser("length", std::make_unique<PropertyParserNumber>(Unit::LENGTH, Unit::PX));
    add_parser("length_percent", std::make_unique<PropertyParserNumber>(Unit::LENGTH_PERCENT, Unit::PX));
    add_parser("number_percent", std::make_unique<PropertyParserNumber>(Unit::NUMBER_PERCENT, Unit::UNKNOWN));
    add_parser("number_length_percent", std::make_unique<PropertyParserNumber>(Unit::NUMBER_LENGTH_PERCENT, Unit::UNKNOWN));
    add_parser("angle", std::make_unique<PropertyParserNumber>(Unit::ANGLE, Unit::DEG));
    add_parser("keyword", std::make_unique<PropertyParserKeyword>());
    add_parser("string", std::make_unique<PropertyParserString>());
    add_parser("color", std::make_unique<PropertyParserColour>());
    // colour is an alias for the same slot, not a second parser.
    parser_names["colour"] = parser_names["color"];
    add_parser("transform", std::make_unique<PropertyParserTransform>());
    // Sized to the full id range so that custom ids from RegisterProperty index the vector
    // directly.
    properties.resize(size_t(PropertyId::MaxNumIds));

    using P = PropertyId;
    // lpa accepts the keyword auto (value 0) or a length or percentage, tried in that order.
    auto lpa = std::initializer_list<std::pair<const char*, const char*>>{{"keyword", kLengthAuto}, {"length_percent", ""}};
    auto lp = std::initializer_list<std::pair<const char*, const char*>>{{"length_percent", ""}};
    auto colour = std::initializer_list<std::pair<const char*, const char*>>{{"color", ""}};
    auto len = std::initializer_list<std::pair<const char*, const char*>>{{"length", ""}};
    auto number = std::initializer_list<std::pair<const char*, const char*>>{{"number", ""}};
    // Navigation takes one of the keywords or, failing that, any text as a string.
    auto nav = std::initializer_list<std::pair<const char*, const char*>>{{"keyword", "none, auto, horizontal, vertical"}, {"string", ""}};

    builtin(P::MarginTop, "margin-top", "0px", false, true, lpa);
    builtin(P::MarginRight, "margin-right", "0px", false, true, lpa);
    builtin(P::MarginBottom, "margin-bottom", "0px", false, true, lpa);
    builtin(P::MarginLeft, "margin-left", "0px", false, true, lpa);
    builtin(P::PaddingTop, "padding-top", "0px", false, true, lp);
    builtin(P::PaddingRight, "padding-right", "0px", false, true, lp);
    builtin(P::PaddingBottom, "padding-bottom", "0px", false, true, lp);
    builtin(P::PaddingLeft, "padding-left", "0px", false, true, lp);
    builtin(P::BorderTopWidth, "border-top-width", "0px", false, true, lp);
    builtin(P::BorderRightWidth, "border-right-width", "0px", false, true, lp);
    builtin(P::BorderBottomWidth, "border-bottom-width", "0px", false, true, lp);
    builtin(P::BorderLeftWidth, "border-left-width", "0px", false, true, lp);
    builtin(P::BorderTopColor, "border-top-color", "black", false, false, colour);
    builtin(P::BorderRightColor, "border-right-color", "black", false, false, colour);
    builtin(P::BorderBottomColor, "border-bottom-color", "black", false, false, colour);
    builtin(P::BorderLeftColor, "border-left-color", "black", false, false, colour);
    builtin(P::BorderTopLeftRadius, "border-top-left-radius", "0px", false, false, len);
    builtin(P::BorderTopRightRadius, "border-top-right-radius", "0px", false, false, len);
    builtin(P::BorderBottomRightRadius, "border-bottom-right-radius", "0px", false, false, len);
    builtin(P::BorderBottomLeftRadius, "border-bottom-left-radius", "0px", false, false, len);
    builtin(P::Display, "display", "inline", false, true,
        {{"keyword", "none, block, inline, inline-block, flow-root, flex, inline-flex, table, inline-table, table-row, "
                     "table-row-group, table-column, table-column-group, table-cell"}});
    builtin(P::Position, "position", "static", false, true, {{"keyword", "static, relative, absolute, fixed"}});
    builtin(P::Top, "top", "auto", false, false, lpa);
    builtin(P::Right, "right", "auto", false, false, lpa);
    builtin(P::Bottom, "bottom", "auto", false, false, lpa);
    builtin(P::Left, "left", "auto", false, false, lpa);
    builtin(P::Float, "float", "none", false, true, {{"keyword", "none, left, right"}});
    builtin(P::Clear, "clear", "none", false, true, {{"keyword", "none, left, right, both"}});
    builtin(P::BoxSizing, "box-sizing", "content-box", false, true, {{"keyword", "content-box, border-box"}});
    builtin(P::ZIndex, "z-index", "auto", false, false, {{"keyword", "auto"}, {"number", ""}});
    builtin(P::Width, "width", "auto", false, true, lpa);
    builtin(P::MinWidth, "min-width", "0px", false, true, lp);
    builtin(P::MaxWidth, "max-width", "none", false, true, {{"keyword", "none"}, {"length_percent", ""}});
    builtin(P::Height, "height", "auto", false, true, lpa);
    builtin(P::MinHeight, "min-height", "0px", false, true, lp);
    builtin(P::MaxHeight, "max-height", "none", false, true, {{"keyword", "none"}, {"length_percent", ""}});
    builtin(P::LineHeight, "line-height", "1.2", true, true, {{"number_length_percent", ""}});
    builtin(P::VerticalAlign, "vertical-align", "baseline", false, true,
        {{"keyword", "baseline, middle, sub, super, text-top, text-bottom, top, center, bottom"}, {"length_percent", ""}});
    builtin(P::OverflowX, "overflow-x", "visible", false, true, {{"keyword", "visible, hidden, auto, scroll"}});
    builtin(P::OverflowY, "overflow-y", "visible", false, true, {{"keyword", "visible, hidden, auto, scroll"}});
    builtin(P::Clip, "clip", "auto", true, false, {{"keyword", "auto, none, always"}, {"number", ""}});
    builtin(P::Visibility, "visibility", "visible", false, false, {{"keyword", "visible, hidden"}});
    builtin(P::TextOverflow, "text-overflow", "clip", false, false, {{"keyword", "clip, ellipsis"}, {"string", ""}});
    builtin(P::BackgroundColor, "background-color", "transparent", false, false, colour);
    builtin(P::Color, "color", "black", true, false, colour);
    builtin(P::CaretColor, "caret-color", "auto", true, false, {{"keyword", "auto"}, {"color", ""}});
    builtin(P::ImageColor, "image-color", "white", false, false, colour);
    // The empty default still parses, because the string parser accepts any text.
    builtin(P::FontFamily, "font-family", "", true, true, {{"string", ""}});
    builtin(P::FontStyle, "font-style", "normal", true, true, {{"keyword", "normal, italic"}});
    // The keyword values are explicit, so normal stores 400 and bold stores 700. Other weights
    // fall through to the number parser.
    builtin(P::FontWeight, "font-weight", "normal", true, true, {{"keyword", "normal=400, bold=700"}, {"number", ""}});
    builtin(P::FontSize, "font-size", "12px", true, true, lp);
    builtin(P::FontKerning, "font-kerning", "auto", true, true, {{"keyword", "auto, normal, none"}});
    builtin(P::LetterSpacing, "letter-spacing", "normal", true, true, {{"keyword", "normal"}, {"length", ""}});
    builtin(P::TextAlign, "text-align", "left", true, true, {{"keyword", "left, right, center, justify"}});
    builtin(P::TextDecoration, "text-decoration", "none", true, false,
        {{"keyword", "none, underline, overline, line-through"}});
    builtin(P::TextTransform, "text-transform", "none", true, true,
        {{"keyword", "none, capitalize, uppercase, lowercase"}});
    builtin(P::WhiteSpace, "white-space", "normal", true, true, {{"keyword", "normal, pre, nowrap, pre-wrap, pre-line"}});
    builtin(P::WordBreak, "word-break", "normal", true, true, {{"keyword", "normal, break-all, break-word"}});
    builtin(P::RowGap, "row-gap", "0px", false, true, lp);
    builtin(P::ColumnGap, "column-gap", "0px", false, true, lp);
    builtin(P::Cursor, "cursor", "", true, false, {{"string", ""}});
    builtin(P::Drag, "drag", "none", false, false, {{"keyword", "none, drag, drag-drop, block, clone"}});
    builtin(P::TabIndex, "tab-index", "none", false, false, {{"keyword", "none, auto"}});
    builtin(P::ScrollbarMargin, "scrollbar-margin", "0px", false, false, len);
    builtin(P::OverscrollBehavior, "overscroll-behavior", "auto", false, false, {{"keyword", "auto, contain"}});
    builtin(P::Perspective, "perspective", "none", false, false, {{"keyword", "none"}, {"length", ""}});
    // The keywords map left, center and right to 0, 1 and 2. The default 50% fails the keyword
    // parser and lands in length_percent.
    builtin(P::PerspectiveOriginX, "perspective-origin-x", "50%", false, false,
        {{"keyword", "left=0, center=1, right=2"}, {"length_percent", ""}});
    builtin(P::PerspectiveOriginY, "perspective-origin-y", "50%", false, false,
        {{"keyword", "top=0, center=1, bottom=2"}, {"length_percent", ""}});
    builtin(P::Transform, "transform", "none", false, false, {{"transform", ""}});
    builtin(P::TransformOriginX, "transform-origin-x", "50%", false, false,
        {{"keyword", "left=0, center=1, right=2"}, {"length_percent", ""}});
    builtin(P::TransformOriginY, "transform-origin-y", "50%", false, false,
        {{"keyword", "top=0, center=1, bottom=2"}, {"length_percent", ""}});
    builtin(P::TransformOriginZ, "transform-origin-z", "0px", false, false, len);
    builtin(P::Opacity, "opacity", "1", true, false, number);
    builtin(P::PointerEvents, "pointer-events", "auto", true, false, {{"keyword", "none, auto"}});
    builtin(P::Focus, "focus", "auto", true, false, {{"keyword", "none, auto"}});
    builtin(P::AlignContent, "align-content", "stretch", false, true,
        {{"keyword", "flex-start, flex-end, center, space-between, space-around, space-evenly, stretch"}});
    builtin(P::AlignItems, "align-items", "stretch", false, true,
        {{"keyword", "flex-start, flex-end, center, baseline, stretch"}});
    builtin(P::AlignSelf, "align-self", "auto", false, true,
        {{"keyword", "auto, flex-start, flex-end, center, baseline, stretch"}});
    builtin(P::FlexBasis, "flex-basis", "auto", false, true, lpa);
    builtin(P::FlexDirection, "flex-direction", "row", false, true,
        {{"keyword", "row, row-reverse, column, column-reverse"}});
    builtin(P::FlexGrow, "flex-grow", "0", false, true, number);
    builtin(P::FlexShrink, "flex-shrink", "1", false, true, number);
    builtin(P::FlexWrap, "flex-wrap", "nowrap", false, true, {{"keyword", "nowrap, wrap, wrap-reverse"}});
    builtin(P::JustifyContent, "justify-content", "flex-start", false, true,
        {{"keyword", "flex-start, flex-end, center, space-between, space-around, space-evenly"}});
    builtin(P::NavUp, "nav-up", "none", false, false, nav);
    builtin(P::NavRight, "nav-right", "none", false, false, nav);
    builtin(P::NavDown, "nav-down", "none", false, false, nav);
    builtin(P::NavLeft, "nav-left", "none", false, false, nav);

    // Assigning by name means a later entry with the same name replaces the earlier one.
    auto sh = [this](const char* name, ShorthandType type, StringList items) { shorthands[name] = {type, std::move(items)}; };
    sh("margin", ShorthandType::Box, {"margin-top", "margin-right", "margin-bottom", "margin-left"});
    sh("padding", ShorthandType::Box, {"padding-top", "padding-right", "padding-bottom", "padding-left"});
    sh("border-width", ShorthandType::Box, {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"});
    sh("border-color", ShorthandType::Box, {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"});
    // Builds border-top, border-right and the other sides, each taking a width and a colour in
    // either order.
    for (const char* side : {"top", "right", "bottom", "left"})
        sh(("border-" + String(side)).c_str(), ShorthandType::FallThrough,
            {"border-" + String(side) + "-width", "border-" + String(side) + "-color"});
    // border hands its whole value to each side shorthand, so "2px red" sets all four widths and
    // all four colours.
    sh("border", ShorthandType::RecursiveRepeat, {"border-top", "border-right", "border-bottom", "border-left"});
    sh("border-radius", ShorthandType::Box,
        {"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius", "border-bottom-left-radius"});
    sh("inset", ShorthandType::Box, {"top", "right", "bottom", "left"});
    sh("overflow", ShorthandType::Box, {"overflow-x", "overflow-y"});
    sh("background", ShorthandType::FallThrough, {"background-color"});
    sh("gap", ShorthandType::Box, {"row-gap", "column-gap"});
    sh("perspective-origin", ShorthandType::FallThrough, {"perspective-origin-x", "perspective-origin-y"});
    sh("transform-origin", ShorthandType::FallThrough, {"transform-origin-x", "transform-origin-y", "transform-origin-z"});
    sh("flex", ShorthandType::Flex, {"flex-grow", "flex-shrink", "flex-basis"});
    sh("flex-flow", ShorthandType::FallThrough, {"flex-direction", "flex-wrap"});
    sh("nav", ShorthandType::Box, {"nav-up", "nav-right", "nav-down", "nav-left"});
}

void PropertyRegistry::builtin(PropertyId id, const char* name, const char* default_value, bool inherited,
    bool forces_layout, std::initializer_list<std::pair<const char*, const char*>> parsers)
{
    // Each listed parser is attached in order. AddParser only needs the parser slots, which Init
    // fills before any builtin call.
    auto def = std::make_unique<PropertyDefinition>(id, name, default_value, inherited, forces_layout);
    for (const auto& [parser, params] : parsers)
        def->AddParser(parser, params);
    // Both tables are filled, so GetProperty by name and by id reach the same definition.
    property_names[name] = id;
    properties[size_t(id)] = std::move(def);
}

PropertyParser* StyleSheetSpecification::GetParser(const String& parser_name)
{
    auto it = registry().parser_names.find(parser_name);
    // Slots hold const pointers, and the cast produces the mutable pointer this function returns.
    // Unknown names give nullptr.
    return it == registry().parser_names.end() ? nullptr
                                           : const_cast<PropertyParser*>(registry().parser_slots[size_t(it->second)]);
}

bool StyleSheetSpecification::RegisterParser(const String& parser_name, PropertyParser* parser)
{
    if (!parser)
        return false;
    PropertyRegistry& s = registry();
    auto it = s.parser_names.find(parser_name);
    if (it != s.parser_names.end()) {
        // Re-registering a name replaces the pointer in its slot, so every definition already
        // using that slot switches to the new parser. The registry does not take ownership.
        s.parser_slots[size_t(it->second)] = parser;
        return true;
    }
    s.parser_names[parser_name] = int(s.parser_slots.size());
    s.parser_slots.push_back(parser);
    return true;
}

const PropertyParser* StyleSheetSpecification::GetParserInSlot(int slot)
{
    // Out-of-range slots, including the -1 that GetParserSlot returns for unknown names, give
    // nullptr.
    return slot >= 0 && size_t(slot) < registry().parser_slots.size() ? registry().parser_slots[size_t(slot)] : nullptr;
}

int StyleSheetSpecification::GetParserSlot(const String& parser_name)
{
    auto it = registry().parser_names.find(parser_name);
    return it == registry().parser_names.end() ? -1 : it->second;
}

PropertyDefinition& StyleSheetSpecification::RegisterProperty(const String& property_name, const String& default_value,
    bool inherited, bool forces_layout)
{
    PropertyRegistry& s = registry();
    auto it = s.property_names.find(property_name);
    PropertyId id;
    if (it != s.property_names.end()) {
        // An existing name keeps its id, but its definition is replaced below by a fresh one with
        // no parsers. This applies to built-in properties too.
        id = it->second;
    } else if (s.next_custom_id < int(PropertyId::MaxNumIds)) {
        id = PropertyId(s.next_custom_id++);
    } else {
        Log::Message(Log::LT_ERROR, "Too many properties: cannot register '%s'.", property_name.c_str());
        // Once the id range is full, every such caller gets the same shared dummy definition with
        // an Invalid id.
        static PropertyDefinition overflow(PropertyId::Invalid, "", "", false, false);
        return overflow;
    }
    s.property_names[property_name] = id;
    s.properties[size_t(id)] = std::make_unique<PropertyDefinition>(id, property_name, default_value, inherited, forces_layout);
    return *s.properties[size_t(id)];
}

const PropertyDefinition* StyleSheetSpecification::GetProperty(const String& name)
{
    const PropertyId id = GetPropertyId(name);
    return id == PropertyId::Invalid ? nullptr : GetProperty(id);
}

const PropertyDefinition* StyleSheetSpecification::GetProperty(PropertyId id)
{
    const size_t i = size_t(id);
    // An id in range whose definition was never created also gives nullptr.
    return i < registry().properties.size() ? registry().properties[i].get() : nullptr;
}

PropertyId StyleSheetSpecification::GetPropertyId(const String& name)
{
    // The argument is lowercased before lookup, so any casing of a lowercase registered name
    // matches.
    auto it = registry().property_names.find(StringUtilities::ToLower(name));
    return it == registry().property_names.end() ? PropertyId::Invalid : it->second;
}

const String& StyleSheetSpecification::GetPropertyName(PropertyId id)
{
    // A static empty string lets this function return a reference even for unknown ids.
    static const String empty;
    const PropertyDefinition* def = GetProperty(id);
    return def ? def->GetName() : empty;
}

// Matches the name exactly as given. Unlike GetPropertyId, it does not lowercase.
bool StyleSheetSpecification::IsShorthand(const String& name) { return registry().shorthands.count(name) != 0; }

namespace {

// Declared ahead of its definition because shorthands recurse back into declarations.
bool parse_declaration(PropertyDictionary& dict, const String& name, const String& value, int depth);

bool parse_single(PropertyDictionary& dict, const String& name, const String& value)
{
    // Unknown names fail here without touching the dictionary.
    const PropertyDefinition* def = StyleSheetSpecification::GetProperty(name);
    if (!def)
        return false;
    Property p;
    if (!def->ParseValue(p, value))
        return false;
    dict.SetProperty(def->GetId(), p);
    return true;
}

bool parse_shorthand(PropertyDictionary& dict, const Shorthand& sh, const String& value, int depth)
{
    // An empty value produces no tokens and is rejected outright.
    const StringList tokens = split_value_tokens(value);
    if (tokens.empty())
        return false;
    // Longhands are parsed into this scratch dictionary and imported only at the end, so a failure
    // part way through leaves dict untouched.
    PropertyDictionary out;
    const size_t n = sh.items.size();
    switch (sh.type) {
    case ShorthandType::Box: {
        // More tokens than items is an error.
        if (tokens.size() > n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            size_t t = i;
            if (n == 4) {
                // CSS box rules: 1 value all, 2 values vertical/horizontal, 3 values top/horizontal/bottom.
                static constexpr size_t map[5][4] = {{0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
                // The table is indexed by token count and then by item. "margin: 1px 2px 3px" uses
                // row {0,1,2,1}, which gives top 1px, right 2px, bottom 3px and left 2px. Row 0 is
                // never used, because empty input returned earlier.
                t = map[tokens.size()][i];
            } else {
                // With fewer items, the last token repeats. "overflow: hidden" sets both axes, and
                // "gap: 4px 8px" gives row 4px and column 8px.
                t = std::min(i, tokens.size() - 1);
            }
            if (!parse_single(out, sh.items[i], tokens[t]))
                return false;
        }
        break;
    }
    case ShorthandType::FallThrough: {
        Vector<bool> used(n, false);
        // Each token goes to the first unused item that accepts it, so token order is free. In
        // "border-top: red 2px", red fails the width and lands in the colour. Items that no token
        // claims stay unset, and a token that no item accepts fails the whole shorthand.
        for (const String& token : tokens) {
            bool taken = false;
            for (size_t i = 0; i < n && !taken; ++i)
                if (!used[i] && parse_single(out, sh.items[i], token))
                    used[i] = taken = true;
            if (!taken)
                return false;
        }
        break;
    }
    case ShorthandType::RecursiveRepeat:
        // The full value is reparsed for each item one nesting level deeper.
        for (const String& item : sh.items)
            if (!parse_declaration(out, item, value, depth + 1))
                return false;
        break;
    case ShorthandType::Flex: {
        String grow = "0", shrink = "1", basis = "auto";
        const String first = StringUtilities::ToLower(tokens[0]);
        // A lone none means 0 1 0 and a lone auto means 1 1 auto.
        if (tokens.size() == 1 && first == "none") {
            shrink = "0";
        } else if (tokens.size() == 1 && first == "auto") {
            grow = "1";
        } else {
            // Numbers fill grow then shrink; anything else is the basis, which then defaults to 0.
            Vector<String> numbers;
            String explicit_basis;
            for (const String& t : tokens) {
                float f;
                Unit u;
                if (parse_number_unit(t, f, u) && u == Unit::NUMBER && numbers.size() < 2 && explicit_basis.empty())
                    numbers.push_back(t);
                else if (explicit_basis.empty())
                    explicit_basis = t;
                else
                    return false;
            }
            // Missing numbers default to 1 and a missing basis to 0px. "2" gives 2 1 0px, and "1
            // 30%" gives 1 1 30%. In "1 1 0", the third number goes to the basis. A number after
            // the basis, as in "10px 2", fails.
            grow = numbers.size() > 0 ? numbers[0] : "1";
            shrink = numbers.size() > 1 ? numbers[1] : "1";
            basis = explicit_basis.empty() ? "0px" : explicit_basis;
        }
        if (!parse_single(out, "flex-grow", grow) || !parse_single(out, "flex-shrink", shrink) ||
            !parse_single(out, "flex-basis", basis))
            return false;
        break;
    }
    }
    dict.Import(out);
    return true;
}

bool parse_declaration(PropertyDictionary& dict, const String& name, const String& value, int depth)
{
    // Caps shorthand nesting so that shorthand lists referring to each other cannot recurse
    // without end.
    if (depth > 4)
        return false;
    const String lower = StringUtilities::ToLower(StringUtilities::StripWhitespace(name));
    // The name is trimmed and lowercased first, and shorthands are checked before plain
    // properties.
    auto it = registry().shorthands.find(lower);
    if (it != registry().shorthands.end())
        return parse_shorthand(dict, it->second, value, depth);
    return parse_single(dict, lower, value);
}

} // namespace

namespace {
void collect_longhands(const String& name, Vector<PropertyId>& out, int depth)
{
    // Expects an already lowercased name and does not trim it. Unknown names are silently dropped.
    // For example, border expands through its four side shorthands into eight ids.
    auto it = registry().shorthands.find(name);
    if (it == registry().shorthands.end()) {
        if (PropertyId id = StyleSheetSpecification::GetPropertyId(name); id != PropertyId::Invalid)
            out.push_back(id);
        return;
    }
    // Nesting deeper than this is ignored rather than reported.
    if (depth < 4)
        for (const String& item : it->second.items)
            collect_longhands(item, out, depth + 1);
}
} // namespace

Vector<PropertyId> StyleSheetSpecification::GetLonghands(const String& name)
{
    Vector<PropertyId> out;
    collect_longhands(StringUtilities::ToLower(name), out, 0);
    return out;
}

bool StyleSheetSpecification::ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name,
    const String& value)
{
    // Returns false for unknown names or for values no parser accepts, leaving the dictionary
    // unchanged in both cases.
    return parse_declaration(dictionary, property_name, value, 0);
}

} // namespace Rml
