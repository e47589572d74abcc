// Theme colours in style sheets and texts: a colour property parser that also knows the theme's
// colour names, and the "tivra-color" span coloured by its attribute.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "rmlite/Element.h"
#include "rmlite/PropertyParser.h"
#include "tivraui/theme.h"

namespace tivraui {

class PropertyParserColorHack : public Rml::PropertyParser {
public:
    // Fills the keyword table from the library's colour names and the theme's palette as it is now.
    PropertyParserColorHack();
    bool ParseValue(Rml::Property& property, const Rml::String& value, const Rml::ParameterMap& parameters) const override;
    static std::optional<Color> parse(const std::string& value);

private:
    static std::unordered_map<std::string, Color> keywords;
};

class ElementColor : public Rml::Element {
public:
    explicit ElementColor(const Rml::String& tag);
    void OnAttributeChange(const Rml::ElementAttributes& changed) override;
};

// Registers the "tivra-color" element and makes every colour property parse through the program's parser.
void install_color_support();

} // namespace tivraui
