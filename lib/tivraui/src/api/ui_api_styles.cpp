// Natives that set style properties for mods: a0 the style or element, then the value in
// a1 (a float's bits, an enumeration, or the guest address of a colour) and for lengths the
// unit in a2. Range handling of the values is the Style setter's.
#include "guest_args.h"
#include "native_export.h"

#include "tivraui/style.h"

#include <array>

namespace tivraui::api {

namespace {

// Resolves a0 as a style or element handle and sends the null case to mod_fatal, so each setter
// below looks up its target before it uses the value arguments.
Style& target(const tivra_context* ctx) {
    Style* style = resolve_resource(a0(ctx));
    if (style == nullptr) {
        mod_fatal("attempted to set a style property with no style or element", "tivraui/src/api/ui_api_styles",
                  "style setter");
    }
    return *style;
}

// Setter for a length. as_float reinterprets the bits in a1 rather than converting the number, and
// a2 is cast to Unit with no check. For example, a1 = 0x41200000 gives 10.0 in whatever unit a2
// names.
template <void (Style::*Setter)(float, Unit)>
void length(uint8_t*, tivra_context* ctx) {
    (target(ctx).*Setter)(as_float(a1(ctx)), Unit(a2(ctx)));
}

// Setter with no value, used for the auto keywords. Only a0 is read, so a1 and a2 are ignored.
template <void (Style::*Setter)()>
void keyword(uint8_t*, tivra_context* ctx) {
    (target(ctx).*Setter)();
}

// Setter for a colour. a1 is not the colour itself but a guest address, and read_guest_color reads
// the colour from there.
template <void (Style::*Setter)(Color)>
void colour(uint8_t* rdram, tivra_context* ctx) {
    // The style is resolved first, so a bad handle is reported before the colour address in a1 is
    // read.
    Style& style = target(ctx);
    (style.*Setter)(read_guest_color(rdram, a1(ctx), "colour setter"));
}

// Setter for a unitless float such as opacity or flex grow. a1 holds the float's bits, and a2 is
// ignored.
template <void (Style::*Setter)(float)>
void number(uint8_t*, tivra_context* ctx) {
    (target(ctx).*Setter)(as_float(a1(ctx)));
}

// Setter that casts a1 straight to Value with no range check. With Value = uint32_t, as for font
// weight, the number passes through unchanged, so 700 arrives as 700.
template <typename Value, void (Style::*Setter)(Value)>
void enumeration(uint8_t*, tivra_context* ctx) {
    (target(ctx).*Setter)(Value(a1(ctx)));
}

// Each entry binds a native name to one handler built from the templates above, and the template
// decides how a1 and a2 are read. The overflow, overflow_x and overflow_y entries show one value
// type serving several setters.
constexpr std::array exports{
    NativeExport{"tivraui_set_visibility", enumeration<Visibility, &Style::set_visibility>},
    NativeExport{"tivraui_set_position", enumeration<Position, &Style::set_position>},
    NativeExport{"tivraui_set_left", length<&Style::set_left>},
    NativeExport{"tivraui_set_top", length<&Style::set_top>},
    NativeExport{"tivraui_set_right", length<&Style::set_right>},
    NativeExport{"tivraui_set_bottom", length<&Style::set_bottom>},
    NativeExport{"tivraui_set_width", length<&Style::set_width>},
    NativeExport{"tivraui_set_width_auto", keyword<&Style::set_width_auto>},
    NativeExport{"tivraui_set_height", length<&Style::set_height>},
    NativeExport{"tivraui_set_height_auto", keyword<&Style::set_height_auto>},
    NativeExport{"tivraui_set_min_width", length<&Style::set_min_width>},
    NativeExport{"tivraui_set_min_height", length<&Style::set_min_height>},
    NativeExport{"tivraui_set_max_width", length<&Style::set_max_width>},
    NativeExport{"tivraui_set_max_height", length<&Style::set_max_height>},
    NativeExport{"tivraui_set_padding", length<&Style::set_padding>},
    NativeExport{"tivraui_set_padding_left", length<&Style::set_padding_left>},
    NativeExport{"tivraui_set_padding_top", length<&Style::set_padding_top>},
    NativeExport{"tivraui_set_padding_right", length<&Style::set_padding_right>},
    NativeExport{"tivraui_set_padding_bottom", length<&Style::set_padding_bottom>},
    NativeExport{"tivraui_set_margin", length<&Style::set_margin>},
    NativeExport{"tivraui_set_margin_left", length<&Style::set_margin_left>},
    NativeExport{"tivraui_set_margin_top", length<&Style::set_margin_top>},
    NativeExport{"tivraui_set_margin_right", length<&Style::set_margin_right>},
    NativeExport{"tivraui_set_margin_bottom", length<&Style::set_margin_bottom>},
    NativeExport{"tivraui_set_margin_auto", keyword<&Style::set_margin_auto>},
    NativeExport{"tivraui_set_margin_left_auto", keyword<&Style::set_margin_left_auto>},
    NativeExport{"tivraui_set_margin_top_auto", keyword<&Style::set_margin_top_auto>},
    NativeExport{"tivraui_set_margin_right_auto", keyword<&Style::set_margin_right_auto>},
    NativeExport{"tivraui_set_margin_bottom_auto", keyword<&Style::set_margin_bottom_auto>},
    NativeExport{"tivraui_set_border_width", length<&Style::set_border_width>},
    NativeExport{"tivraui_set_border_left_width", length<&Style::set_border_left_width>},
    NativeExport{"tivraui_set_border_top_width", length<&Style::set_border_top_width>},
    NativeExport{"tivraui_set_border_right_width", length<&Style::set_border_right_width>},
    NativeExport{"tivraui_set_border_bottom_width", length<&Style::set_border_bottom_width>},
    NativeExport{"tivraui_set_border_radius", length<&Style::set_border_radius>},
    NativeExport{"tivraui_set_border_top_left_radius", length<&Style::set_border_top_left_radius>},
    NativeExport{"tivraui_set_border_top_right_radius", length<&Style::set_border_top_right_radius>},
    NativeExport{"tivraui_set_border_bottom_left_radius", length<&Style::set_border_bottom_left_radius>},
    NativeExport{"tivraui_set_border_bottom_right_radius", length<&Style::set_border_bottom_right_radius>},
    NativeExport{"tivraui_set_background_color", colour<&Style::set_background_color>},
    NativeExport{"tivraui_set_border_color", colour<&Style::set_border_color>},
    NativeExport{"tivraui_set_border_left_color", colour<&Style::set_border_left_color>},
    NativeExport{"tivraui_set_border_top_color", colour<&Style::set_border_top_color>},
    NativeExport{"tivraui_set_border_right_color", colour<&Style::set_border_right_color>},
    NativeExport{"tivraui_set_border_bottom_color", colour<&Style::set_border_bottom_color>},
    NativeExport{"tivraui_set_color", colour<&Style::set_color>},
    NativeExport{"tivraui_set_cursor", enumeration<Cursor, &Style::set_cursor>},
    NativeExport{"tivraui_set_opacity", number<&Style::set_opacity>},
    NativeExport{"tivraui_set_display", enumeration<Display, &Style::set_display>},
    NativeExport{"tivraui_set_justify_content", enumeration<JustifyContent, &Style::set_justify_content>},
    NativeExport{"tivraui_set_flex_grow", number<&Style::set_flex_grow>},
    NativeExport{"tivraui_set_flex_shrink", number<&Style::set_flex_shrink>},
    NativeExport{"tivraui_set_flex_basis_auto", keyword<&Style::set_flex_basis_auto>},
    NativeExport{"tivraui_set_flex_basis", length<&Style::set_flex_basis>},
    NativeExport{"tivraui_set_flex_direction", enumeration<FlexDirection, &Style::set_flex_direction>},
    NativeExport{"tivraui_set_align_items", enumeration<AlignItems, &Style::set_align_items>},
    NativeExport{"tivraui_set_overflow", enumeration<Overflow, &Style::set_overflow>},
    NativeExport{"tivraui_set_overflow_x", enumeration<Overflow, &Style::set_overflow_x>},
    NativeExport{"tivraui_set_overflow_y", enumeration<Overflow, &Style::set_overflow_y>},
    NativeExport{"tivraui_set_font_size", length<&Style::set_font_size>},
    NativeExport{"tivraui_set_letter_spacing", length<&Style::set_letter_spacing>},
    NativeExport{"tivraui_set_line_height", length<&Style::set_line_height>},
    NativeExport{"tivraui_set_font_style", enumeration<FontStyle, &Style::set_font_style>},
    NativeExport{"tivraui_set_font_weight", enumeration<uint32_t, &Style::set_font_weight>},
    NativeExport{"tivraui_set_text_align", enumeration<TextAlign, &Style::set_text_align>},
    NativeExport{"tivraui_set_gap", length<&Style::set_gap>},
    NativeExport{"tivraui_set_row_gap", length<&Style::set_row_gap>},
    NativeExport{"tivraui_set_column_gap", length<&Style::set_column_gap>},
    NativeExport{"tivraui_set_drag", enumeration<Drag, &Style::set_drag>},
    NativeExport{"tivraui_set_tab_index", enumeration<TabIndex, &Style::set_tab_index>},
};
// Guards the table size: adding or removing an entry without updating this count stops the build.
static_assert(exports.size() == 70);

} // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the life of the program.
// Callers receive the table; nothing is registered here.
std::span<const NativeExport> style_exports() { return exports; }

} // namespace tivraui::api
