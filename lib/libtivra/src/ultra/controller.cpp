// Controller and rumble calls.
#include "native_abi.hpp"
#include "sorvane/controller.hpp"
#include "tivra/os_natives.hpp"
#include "tivra/overlays.hpp"

using namespace tivra::ultra;

namespace {

// The port's import that drains the mods' UI callbacks.
constexpr uint32_t mod_ui_callback_import = 0x8F0000C8;

// The game thread reads the controllers once per frame, outside any UI context: queued mod UI
// callbacks run there, through the import, when the program published one.
void run_mod_ui_callbacks(uint8_t* rdram, tivra_context* ctx) {
    tivra_func_t* pump =
        tivra::overlays::get_func_by_section_offset(tivra::overlays::SectionAbsolute, mod_ui_callback_import);
    if (pump != nullptr) {
        pump(rdram, ctx);
    }
}

} // namespace

TIVRA_FUNC void osControllerInit_tivra(uint8_t* rdram, tivra_context* ctx) {
    uint8_t pattern = 0;
    return_s32(ctx, sorvane::controller_init(rdram, &pattern, a2(ctx)));
    sorvane::store_byte(rdram, a1(ctx), pattern);
}

TIVRA_FUNC void osControllerSetChannels_tivra(uint8_t*, tivra_context* ctx) {
    return_s32(ctx, sorvane::controller_set_channels(a0(ctx) & 0xFF));
}

TIVRA_FUNC void osControllerStartQuery_tivra(uint8_t*, tivra_context* ctx) {
    return_s32(ctx, sorvane::controller_start_query());
}

TIVRA_FUNC void osControllerGetQuery_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::controller_get_query(rdram, a0(ctx));
}

TIVRA_FUNC void osControllerStartRead_tivra(uint8_t*, tivra_context* ctx) {
    return_s32(ctx, sorvane::controller_start_read());
}

// Copies the pads that answered into the game's 6-byte records; the others stay untouched. Then
// the frame's mod UI callbacks run.
TIVRA_FUNC void osControllerGetReadData_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::OSContPad pads[sorvane::controller_count_max] = {};
    sorvane::controller_get_read(pads);
    const uint32_t count = sorvane::controller_channel_count();
    for (uint32_t channel = 0; channel < count; channel++) {
        const sorvane::OSContPad& pad = pads[channel];
        if (pad.err_no != sorvane::controller_error_none) {
            continue;
        }
        const uint32_t record = a0(ctx) + 6 * channel;
        sorvane::store_half(rdram, record, pad.button);
        sorvane::store_byte(rdram, record + 2, static_cast<uint8_t>(pad.stick_x));
        sorvane::store_byte(rdram, record + 3, static_cast<uint8_t>(pad.stick_y));
        sorvane::store_byte(rdram, record + 4, 0);
    }
    run_mod_ui_callbacks(rdram, ctx);
}

TIVRA_FUNC void osRumbleInit_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::motor_init(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx))));
}

TIVRA_FUNC void osRumbleStart_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::motor_start(rdram, a0(ctx)));
}

TIVRA_FUNC void osRumbleStop_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::motor_stop(rdram, a0(ctx)));
}

TIVRA_FUNC void osRumbleAccess_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, a1(ctx) != 0 ? sorvane::motor_start(rdram, a0(ctx)) : sorvane::motor_stop(rdram, a0(ctx)));
}

TIVRA_FUNC void controller_call_stub_tivra(uint8_t*, tivra_context* ctx) {
    return_s32(ctx, sorvane::controller_call_stub(a0(ctx), a1(ctx)));
}

TIVRA_FUNC void input_call_stub_tivra(uint8_t*, tivra_context*) {
    sorvane::input_call_stub();
}
