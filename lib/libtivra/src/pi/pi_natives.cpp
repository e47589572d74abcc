/*
 * Native replacements for the game's PI calls. The DMA calls gather direction, device address,
 * memory address, size and queue from registers, the stack or the game's I/O message record, and
 * hand them to do_dma. The handle init calls write a handle record at a fixed console address and
 * return that address. The raw DMA entry points end the process with a message.
 */
#include "tivra/cartridge.hpp"

#include "sorvane/error.hpp"
#include "sorvane/guest_memory.hpp"
#include "ultra/native_abi.hpp"

#include <string>

using namespace tivra::ultra;

namespace {

// Fields of the game's I/O message and PI handle records.
namespace io_message_field {
// Byte offsets within the guest's I/O message record; each is read as a word at the message
// address plus the offset.
constexpr uint32_t queue = 0x04;
constexpr uint32_t memory_address = 0x08;
constexpr uint32_t device_address = 0x0C;
constexpr uint32_t size = 0x10;
} // namespace io_message_field

namespace pi_handle_field {
// Byte offsets within the handle record: type and domain are single bytes, and base_address is a
// word.
constexpr uint32_t type = 0x04;
constexpr uint32_t domain = 0x09;
constexpr uint32_t base_address = 0x0C;
} // namespace pi_handle_field

void write_handle(uint8_t* rdram, uint32_t handle, uint8_t type, uint32_t base_address) {
    sorvane::store_byte(rdram, handle + pi_handle_field::type, type);
    sorvane::store_byte(rdram, handle + pi_handle_field::domain, 0);
    sorvane::store_word(rdram, handle + pi_handle_field::base_address, base_address);
}

// Never returns: it reports the message and then ends the process through fatal_exit.
[[noreturn]] void raw_dma_stub(const char* function) {
    const std::string message =
        std::string("Stub `") + function +
        "` function called!\nMost games do not call this function directly, which means the libultra function\n"
        "that uses this function was not properly named.\n\nIf you triggered this message, please make sure you "
        "have properly identified\nevery libultra function on your tivrailed game. If you are sure every libultra\n"
        "function has been identified and you still get this problem then open an issue on\nthe Halvane Github "
        "repository mentioning the game you are trying to\ntivraile and steps to reproduce the issue.\n\nThe "
        "application will close now, bye and good luck!";
    sorvane::report_error(message.c_str());
    sorvane::fatal_exit(__FILE__, __LINE__, function, 1);
}

} // namespace

TIVRA_FUNC void osPiDmaStart_tivra(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t direction = a2(ctx);
    // Keeps only the low 28 bits of a3 and ORs in rom_window_base before the address reaches
    // do_dma.
    const uint32_t bus_address = (a3(ctx) & 0x0FFFFFFFu) | tivra::rom_window_base;
    // Memory address, size and queue are read from stack words at offsets 16, 20 and 24.
    const uint32_t memory_address = stack_word(rdram, ctx, 16);
    const uint32_t size = stack_word(rdram, ctx, 20);
    const uint32_t queue = stack_word(rdram, ctx, 24);
    tivra::do_dma(rdram, queue, memory_address, bus_address, size, direction);
    return_s32(ctx, 0);
}

TIVRA_FUNC void osEPiDmaStart_tivra(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t handle = a0(ctx);
    const uint32_t message = a1(ctx);
    const uint32_t direction = a2(ctx);
    // The device address is ORed with the handle's base and masked to 29 bits: base 0xB0000000 and
    // device address 0x1000 give 0x10001000.
    const uint32_t bus_address = (sorvane::load_word(rdram, message + io_message_field::device_address) |
                                  sorvane::load_word(rdram, handle + pi_handle_field::base_address)) &
                                 0x1FFFFFFFu;
    tivra::do_dma(rdram, sorvane::load_word(rdram, message + io_message_field::queue),
                  sorvane::load_word(rdram, message + io_message_field::memory_address), bus_address,
                  sorvane::load_word(rdram, message + io_message_field::size), direction);
    return_s32(ctx, 0);
}

TIVRA_FUNC void osEPiReadWord_tivra(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t bus_address =
        (sorvane::load_word(rdram, a0(ctx) + pi_handle_field::base_address) | a1(ctx)) & 0x1FFFFFFFu;
    // Only addresses above rom_window_base are read. Otherwise the destination is left unchanged
    // and the call still returns 0.
    if (bus_address > tivra::rom_window_base) {
        tivra::do_rom_pio(rdram, a2(ctx), bus_address);
    }
    return_s32(ctx, 0);
}

TIVRA_FUNC void osCartHandleInit_tivra(uint8_t* rdram, tivra_context* ctx) {
    // The cart handle gets type 0 and base 0xB0000000, and its address is also the return value.
    write_handle(rdram, tivra::cart_handle_address, 0, 0xB0000000u);
    return_s32(ctx, static_cast<int32_t>(tivra::cart_handle_address));
}

TIVRA_FUNC void osDriveHandleInit_tivra(uint8_t* rdram, tivra_context* ctx) {
    // The drive handle gets type 1 and base 0xA6000000 at its own fixed address.
    write_handle(rdram, tivra::drive_handle_address, 1, 0xA6000000u);
    return_s32(ctx, static_cast<int32_t>(tivra::drive_handle_address));
}

TIVRA_FUNC void osPiRawStartDma_tivra(uint8_t*, tivra_context*) {
    raw_dma_stub(__func__);
}

TIVRA_FUNC void osEPiRawStartDma_tivra(uint8_t*, tivra_context*) {
    raw_dma_stub(__func__);
}
