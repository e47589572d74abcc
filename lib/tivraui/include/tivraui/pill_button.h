// A button with rounded ends that shows an icon, a text or both, in one of the button colour schemes.
#pragma once

#include <string_view>

#include "tivraui/button.h"

namespace tivraui {

class PillButton : public ButtonBase {
public:
    PillButton(ResourceId id, Element* parent, std::string_view text, std::string_view icon_path, ButtonStyle style, int32_t size = 56);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "PillButton"; }
    void set_style(ButtonStyle style);

private:
    void set_icon_color(uint32_t theme_index);

    int32_t size;
    Svg* icon = nullptr;
};

} // namespace tivraui
