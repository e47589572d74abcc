/*
 * Adapts the UI library for mods. Each native reads its arguments from the guest registers a0 to
 * a3, and from the stack past the fourth. It resolves handles through guest_args, calls the
 * context or element, and answers with a slot id or value in v0 or f0. Misuse ends the process
 * with a message naming the native: a handle that names no element, or a call that needs an open
 * context when none is open. The natives sit in name tables that register_ui_exports hands to the
 * runtime as base exports.
 */
#include "tivraui/ui_api.h"

#include "guest_args.h"
#include "native_export.h"

#include "tivraui/button.h"
#include "tivraui/element.h"
#include "tivraui/label.h"
#include "tivraui/radio.h"
#include "tivraui/slider.h"
#include "tivraui/text_input.h"
#include "tivraui/ui_state.h"

#include "tivra/heap.hpp"
#include "tivra/overlays.hpp"
#include "sorvane/guest_memory.hpp"

#include <array>
#include <vector>

namespace tivraui::api {

namespace {

constexpr const char* source_file = "tivraui/src/api/ui_api";

void fatal(const char* message, const char* function) { mod_fatal(message, source_file, function); }

// Context handles given to mods are slot ids. The mod passes the same number back in a0 to open,
// close, show or hide the context.
void create_context_native(uint8_t*, tivra_context* ctx) { return_u32(ctx, create_context().slot_id); }
void open_context(uint8_t*, tivra_context* ctx) { ContextId{a0(ctx)}.open(); }
void close_context(uint8_t*, tivra_context* ctx) { ContextId{a0(ctx)}.close(); }
// Returns the shared root handle whatever a0 holds. The handle means the root of whichever context
// it is later resolved against.
void context_root(uint8_t*, tivra_context* ctx) { return_u32(ctx, kRootResource.slot_id); }
void show_context_native(uint8_t*, tivra_context* ctx) { show_context(ContextId{a0(ctx)}); }
void hide_context_native(uint8_t*, tivra_context* ctx) { hide_context(ContextId{a0(ctx)}); }
void set_context_captures_input(uint8_t*, tivra_context* ctx) { ContextId{a0(ctx)}.set_captures_input(a1(ctx) != 0); }
void set_context_captures_mouse(uint8_t*, tivra_context* ctx) { ContextId{a0(ctx)}.set_captures_mouse(a1(ctx) != 0); }
void create_style(uint8_t*, tivra_context* ctx) {
    return_u32(ctx, ContextId{a0(ctx)}.create_style()->get_resource_id().slot_id);
}

// Every element-creating native returns this way, so a mod's handle for a new element is its slot
// id.
void return_element(tivra_context* ctx, const Element* element) { return_u32(ctx, element->get_resource_id().slot_id); }

void create_element(uint8_t*, tivra_context* ctx) {
    // a0 is the context that builds the element and a1 its parent handle. Root names that
    // context's root.
    Element* parent = resolve_parent(a0(ctx), a1(ctx), "tivraui_create_element");
    return_element(ctx, ContextId{a0(ctx)}.create_div_element(parent));
}

void create_button(uint8_t* rdram, tivra_context* ctx) {
    Element* parent = resolve_parent(a0(ctx), a1(ctx), "tivraui_create_button");
    // The text is read before the element is built, so a bad string pointer is fatal with nothing
    // created.
    const std::string text = read_guest_string(rdram, a2(ctx), "tivraui_create_button");
    return_element(ctx, ContextId{a0(ctx)}.create_button_with_style(parent, text, ButtonStyle(a3(ctx))));
}

void create_label(uint8_t* rdram, tivra_context* ctx) {
    Element* parent = resolve_parent(a0(ctx), a1(ctx), "tivraui_create_label");
    const std::string text = read_guest_string(rdram, a2(ctx), "tivraui_create_label");
    return_element(ctx, ContextId{a0(ctx)}.create_label_with_style(parent, text, LabelStyle(a3(ctx))));
}

// Shared by the shown and masked fields; text_visible false gives the password field.
void create_text_input(tivra_context* ctx, bool text_visible, const char* function) {
    Element* parent = resolve_parent(a0(ctx), a1(ctx), function);
    return_element(ctx, ContextId{a0(ctx)}.create_element<TextInput>(parent, text_visible));
}
void create_textinput(uint8_t*, tivra_context* ctx) { create_text_input(ctx, true, "tivraui_create_textinput"); }
void create_passwordinput(uint8_t*, tivra_context* ctx) {
    create_text_input(ctx, false, "tivraui_create_passwordinput");
}

void create_labelradio(uint8_t* rdram, tivra_context* ctx) {
    constexpr const char* function = "tivraui_create_labelradio";
    Element* parent = resolve_parent(a0(ctx), a1(ctx), function);
    const uint32_t array = a2(ctx);
    const uint32_t count = a3(ctx);
    // a2 points to an array of count guest string pointers, and the whole array is checked up
    // front. Its size is counted in 64 bits, so count times 4 cannot wrap. Example: count 3 at A
    // checks A to A+12, then reads the words at A, A+4 and A+8 and the string each points to. A
    // count of 0 skips the check and gives a radio with no options.
    if (count != 0) {
        check_guest_range(array, uint64_t{count} * 4, function);
    }
    std::vector<std::string> options;
    options.reserve(count);
    for (uint32_t i = 0; i < count; i++) {
        options.push_back(read_guest_string(rdram, read_guest_word(rdram, array + 4 * i, function), function));
    }
    // The radio is created only after every option string has been read.
    Radio* radio = ContextId{a0(ctx)}.create_element<Radio>(parent);
    for (const std::string& option : options) {
        radio->add_option(option);
    }
    return_element(ctx, radio);
}

void create_slider(uint8_t* rdram, tivra_context* ctx) {
    constexpr const char* function = "tivraui_create_slider";
    Element* parent = resolve_parent(a0(ctx), a1(ctx), function);
    // The arguments overflow a0 to a3. a2 is the slider type and a3 the minimum's float bits; max,
    // step and value come from the stack words at sp + 16, 20 and 24.
    const float min = as_float(a3(ctx));
    const float max = as_float(stack_arg(rdram, ctx, 16, function));
    const float step = as_float(stack_arg(rdram, ctx, 20, function));
    const float value = as_float(stack_arg(rdram, ctx, 24, function));
    Slider* slider = ContextId{a0(ctx)}.create_element<Slider>(parent, SliderType(a2(ctx)));
    slider->set_min_value(min);
    slider->set_max_value(max);
    slider->set_step_value(step);
    slider->set_value(value);
    return_element(ctx, slider);
}

void destroy_element(uint8_t*, tivra_context* ctx) {
    // a0 is the parent and a1 the child. A child that is not under this parent is fatal, not
    // ignored.
    Element* parent = require_element(
        resolve_resource(a0(ctx)),
        "attempted to remove child from non-element or element not found in context", "tivraui_destroy_element");
    if (!parent->remove_child(ResourceId{a1(ctx)}, true)) {
        fatal("attempted to remove child from wrong parent", "tivraui_destroy_element");
    }
}

void set_text(uint8_t* rdram, tivra_context* ctx) {
    Element* element = require_element(resolve_resource(a0(ctx)),
                                       "attempted to set text of non-element or element not found in context",
                                       "tivraui_set_text");
    element->set_text(read_guest_string(rdram, a1(ctx), "tivraui_set_text"));
}

constexpr const char* get_value_message = "attempted to get value of non-element or element not found in context";
constexpr const char* set_value_message = "attempted to set value of non-element or element not found in context";

void get_input_value_u32(uint8_t*, tivra_context* ctx) {
    // The integer goes back in v0, sign-extended by return_u32; the float getter below answers in
    // f0 instead.
    return_u32(ctx, require_element(resolve_resource(a0(ctx)), get_value_message, "tivraui_get_input_value_u32")
                        ->get_input_value_u32());
}

void get_input_value_float(uint8_t*, tivra_context* ctx) {
    return_f32(ctx, require_element(resolve_resource(a0(ctx)), get_value_message, "tivraui_get_input_value_float")
                        ->get_input_value_float());
}

void set_input_value_u32(uint8_t*, tivra_context* ctx) {
    // a1 is taken as an integer here and as float bits in the float setter. Both reach the element
    // as an InputValue.
    require_element(resolve_resource(a0(ctx)), set_value_message, "tivraui_set_input_value_u32")
        ->set_input_value(InputValue{a1(ctx)});
}

void set_input_value_float(uint8_t*, tivra_context* ctx) {
    require_element(resolve_resource(a0(ctx)), set_value_message, "tivraui_set_input_value_float")
        ->set_input_value(InputValue{as_float(a1(ctx))});
}

// A copy of the input text in the runtime heap, owned by the mod; v0 = 0 when the heap
// cannot hold it.
void get_input_text(uint8_t* rdram, tivra_context* ctx) {
    const std::string text =
        require_element(resolve_resource(a0(ctx)),
                        "attempted to get input text of non-element or element not found in context",
                        "tivraui_get_input_text")
            ->get_input_text();
    // One extra byte holds the terminating NUL. The size is counted in 64 bits, so an oversized
    // text asks for no allocation instead of wrapping. Example: "abc" needs 4 bytes: a, b, c, then
    // 0.
    const uint64_t size = uint64_t{text.size()} + 1;
    auto* block = size <= UINT32_MAX ? static_cast<uint8_t*>(tivra::alloc(rdram, uint32_t(size))) : nullptr;
    // The guest address is the guest base plus the block's offset into rdram.
    const uint32_t address = block != nullptr ? sorvane::guest_base + uint32_t(block - rdram) : 0;
    // A block outside writable memory goes back to the heap. So the mod gets 0 whenever the copy
    // cannot be placed, whether allocation failed or not.
    if (block == nullptr || !in_guest_memory(address, size)) {
        if (block != nullptr) {
            tivra::free(rdram, block);
        }
        return_u32(ctx, 0);
        return;
    }
    for (uint32_t i = 0; i < text.size(); i++) {
        sorvane::store_byte(rdram, address + i, static_cast<uint8_t>(text[i]));
    }
    sorvane::store_byte(rdram, address + uint32_t(text.size()), 0);
    return_u32(ctx, address);
}

void set_input_text(uint8_t* rdram, tivra_context* ctx) {
    Element* element = require_element(resolve_resource(a0(ctx)),
                                       "attempted to set input text of non-element or element not found in context",
                                       "tivraui_set_input_text");
    element->set_input_text(read_guest_string(rdram, a1(ctx), "tivraui_set_input_text"));
}

void register_callback(uint8_t*, tivra_context* ctx) {
    // The callback is tied to the context open on this thread, and a1 and a2 go with it unchanged.
    // run_ui_callbacks later runs it in that context.
    const ContextId open = query_current_context();
    if (open == kNullContext) {
        fatal("attempted to register callback with no active context", "tivraui_register_callback");
    }
    require_element(resolve_resource(a0(ctx)),
                    "attempted to register callback on non-element or element not found in context",
                    "tivraui_register_callback")
        ->register_callback(open, a1(ctx), a2(ctx));
}

// Shared by the three navigation natives. An open context is required before a0 is resolved, since
// handles belong to the open context.
Element* nav_element(tivra_context* ctx, const char* function) {
    if (query_current_context() == kNullContext) {
        fatal("attempted to set element navigation with no active context", function);
    }
    return require_element(resolve_resource(a0(ctx)),
                           "attempted to set navigation on non-element or element not found in context", function);
}

void set_nav_auto(uint8_t*, tivra_context* ctx) {
    nav_element(ctx, "tivraui_set_nav_auto")->set_nav_auto(NavDirection(a1(ctx)));
}
void set_nav_none(uint8_t*, tivra_context* ctx) {
    nav_element(ctx, "tivraui_set_nav_none")->set_nav_none(NavDirection(a1(ctx)));
}
void set_nav(uint8_t*, tivra_context* ctx) {
    Element* element = nav_element(ctx, "tivraui_set_nav");
    // a1 is the direction and a2 the element to move to. A target that is not an element is fatal.
    Element* target = require_element(
        resolve_resource(a2(ctx)),
        "attempted to set element navigation to non-element or target element not found in context", "tivraui_set_nav");
    element->set_nav(NavDirection(a1(ctx)), target);
}

// The names are what mods import; each maps to a native with the (rdram, ctx) signature.
constexpr std::array core_exports{
    NativeExport{"tivraui_create_context", create_context_native},
    NativeExport{"tivraui_open_context", open_context},
    NativeExport{"tivraui_close_context", close_context},
    NativeExport{"tivraui_context_root", context_root},
    NativeExport{"tivraui_show_context", show_context_native},
    NativeExport{"tivraui_hide_context", hide_context_native},
    NativeExport{"tivraui_set_context_captures_input", set_context_captures_input},
    NativeExport{"tivraui_set_context_captures_mouse", set_context_captures_mouse},
    NativeExport{"tivraui_create_style", create_style},
    NativeExport{"tivraui_create_element", create_element},
    NativeExport{"tivraui_destroy_element", destroy_element},
    NativeExport{"tivraui_create_button", create_button},
    NativeExport{"tivraui_create_label", create_label},
    NativeExport{"tivraui_create_textinput", create_textinput},
    NativeExport{"tivraui_create_passwordinput", create_passwordinput},
    NativeExport{"tivraui_create_labelradio", create_labelradio},
    NativeExport{"tivraui_create_slider", create_slider},
};

// The value, text, navigation and callback natives, registered after the style setters.
constexpr std::array input_exports{
    NativeExport{"tivraui_set_text", set_text},
    NativeExport{"tivraui_get_input_value_u32", get_input_value_u32},
    NativeExport{"tivraui_get_input_value_float", get_input_value_float},
    NativeExport{"tivraui_get_input_text", get_input_text},
    NativeExport{"tivraui_set_input_value_u32", set_input_value_u32},
    NativeExport{"tivraui_set_input_value_float", set_input_value_float},
    NativeExport{"tivraui_set_input_text", set_input_text},
    NativeExport{"tivraui_set_nav_auto", set_nav_auto},
    NativeExport{"tivraui_set_nav_none", set_nav_none},
    NativeExport{"tivraui_set_nav", set_nav},
    NativeExport{"tivraui_register_callback", register_callback},
};

} // namespace

void register_exports(std::span<const NativeExport> exports) {
    for (const NativeExport& entry : exports) {
        // Each entry is handed to the runtime under its name, with its function pointer passed as
        // void*.
        tivra::overlays::register_base_export(entry.name, reinterpret_cast<void*>(entry.native));
    }
}

} // namespace tivraui::api

namespace tivraui {

void register_ui_exports() {
    // Core natives come first, then the style setters in the order mods know them, then the input
    // natives, and the image natives last.
    api::register_exports(api::core_exports);
    api::register_exports(api::style_exports());
    api::register_exports(api::input_exports);
    register_image_exports();
}

} // namespace tivraui
