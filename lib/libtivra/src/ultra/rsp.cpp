// RSP task start, display-processor status word and address translation.
#include "native_abi.hpp"
#include "sorvane/events.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

namespace {

// Touched only by the console thread that holds the processor.
uint32_t dp_status = 0x80;

// One request pair per status bit: the first bit of a pair clears it, the second sets it;
// both or neither leave it.
void apply_status_pair(uint32_t request, uint32_t clear_bit, uint32_t set_bit, uint32_t status_bit) {
    const bool clear = (request & clear_bit) != 0;
    const bool set = (request & set_bit) != 0;
    if (set && !clear) {
        dp_status |= status_bit;
    } else if (clear && !set) {
        dp_status &= ~status_bit;
    }
}

// The flags word of the record the game keeps each task in lies 8 bytes before the task.
constexpr uint32_t task_flags_offset = 8;
constexpr uint32_t flag_gfx_done = 0x40;

} // namespace

TIVRA_FUNC void osSpTaskStart_tivra(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t task = a0(ctx);
    const uint32_t flags = sorvane::load_word(rdram, task - task_flags_offset);
    sorvane::submit_rsp_task(rdram, task, (flags & flag_gfx_done) != 0);
}

TIVRA_FUNC void osGetStatusBits_tivra(uint8_t*, tivra_context* ctx) {
    return_u32(ctx, dp_status);
}

TIVRA_FUNC void osSetStatusBits_tivra(uint8_t*, tivra_context* ctx) {
    const uint32_t request = a0(ctx);
    apply_status_pair(request, 0x1, 0x2, 0x1);
    apply_status_pair(request, 0x4, 0x8, 0x2);
    apply_status_pair(request, 0x10, 0x20, 0x4);
}

TIVRA_FUNC void osVirtualToPhysical_tivra(uint8_t*, tivra_context* ctx) {
    return_u32(ctx, sorvane::virtual_to_physical(a0(ctx)));
}

TIVRA_FUNC void tivra_add_display_list_message_native(uint8_t*, tivra_context* ctx) {
    sorvane::add_display_list_message(a0(ctx), a1(ctx), a2(ctx), a3(ctx));
}
