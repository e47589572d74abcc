// The frame every settings page shares: an optional header bar, two equal columns, an optional footer
// bar. The frame only lays out; pages fill its areas and show or hide the bars.
#pragma once

#include "tivraui/layout.h"

namespace tivraui {

// A bar with a left-hand and a right-hand area; its border line is at the bottom for a header, at the
// top for a footer.
class ConfigHeaderFooter : public Element {
public:
    ConfigHeaderFooter(ResourceId id, Element* parent, bool header);
    std::string_view get_type_name() const override { return "ConfigHeaderFooter"; }

    Container* left = nullptr;
    Container* right = nullptr;
};

class ConfigBody : public Element {
public:
    ConfigBody(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ConfigBody"; }

    Element* left = nullptr;
    Element* right = nullptr;
};

// Header, body and footer; the bars start hidden and the page's bottom corners follow the footer.
class ConfigPage : public Element {
public:
    ConfigPage(ResourceId id, Element* parent, uint32_t events_mask);
    std::string_view get_type_name() const override { return "ConfigPage"; }

    ConfigHeaderFooter* show_header();
    void hide_header();
    ConfigHeaderFooter* show_footer();
    void hide_footer();

    ConfigHeaderFooter* header = nullptr;
    ConfigBody* body = nullptr;
    ConfigHeaderFooter* footer = nullptr;
};

} // namespace tivraui
