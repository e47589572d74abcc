// The cartridge bus: image reads into the emulated memory, the PI natives' address forms,
// the save window, and the completion messages delivered through the external queue.
#include "tivra_test/runtime_fixture.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "tivra/cartridge.hpp"
#include "tivra/context.hpp"
#include "tivra/game.hpp"
#include "tivra/saves.hpp"
#include "tivra_test/death_output.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

using sorvane::load_byte;
using sorvane::load_word;
using sorvane::store_word;

// Guest addresses for a message queue, its eight-entry ring, a DMA destination and the stack.
constexpr uint32_t queue = 0x80020000u;
constexpr uint32_t queue_ring = 0x80020100u;
constexpr uint32_t destination = 0x80100001u; // odd on purpose
constexpr uint32_t stack = 0x80300000u;

class Cartridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(rdram(), nullptr);
        std::vector<uint8_t> image(0x2000);
        // iota on uint8_t wraps, so image byte i holds i & 0xFF and every expected value follows
        // from its offset.
        std::iota(image.begin(), image.end(), uint8_t{0});
        tivra::set_rom_contents(std::move(image));
        // Re-initialized for each test, so delivered() counts only the messages that test posted.
        sorvane::mesg_queue_init(rdram(), queue, queue_ring, 8);
        tivra::reset_context(ctx);
        // The stack pointer is set sign-extended, so natives that take stack arguments read them
        // from 0x80300000.
        ctx.r29 = static_cast<gpr>(static_cast<int32_t>(stack));
    }

    // Messages the completed transfers posted, once delivered.
    uint32_t delivered() {
        // Completion messages reach the guest queue only once dequeued here; the count is then
        // read from its valid_count field.
        sorvane::dequeue_external_messages(rdram());
        return load_word(rdram(), queue + sorvane::mesg_queue_field::valid_count);
    }

    void set_args(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
        // Each argument is sign-extended to 64 bits, as a guest register holds a 32-bit value.
        ctx.r4 = static_cast<gpr>(static_cast<int32_t>(a0));
        ctx.r5 = static_cast<gpr>(static_cast<int32_t>(a1));
        ctx.r6 = static_cast<gpr>(static_cast<int32_t>(a2));
        ctx.r7 = static_cast<gpr>(static_cast<int32_t>(a3));
    }

    uint8_t* rdram() const { return memory.rdram(); }

    tivra_test::EmulatedMemory memory;
    tivra_context ctx{};
};

TEST_F(Cartridge, ReadsRoundTheStartDownToEvenButWordReadsDoNot) {
    // The odd cartridge offset 0x101 starts the DMA at 0x100, so the destination gets bytes 00 01
    // 02. The PIO word read keeps 0x101 and gives 01 02 03 04. Only the DMA posts a message.
    tivra::do_dma(rdram(), queue, destination, 0x10000101u, 3, 0);
    EXPECT_EQ(load_byte(rdram(), destination), 0x00);
    EXPECT_EQ(load_byte(rdram(), destination + 2), 0x02);
    tivra::do_rom_pio(rdram(), 0x80100100u, 0x10000101u);
    EXPECT_EQ(load_word(rdram(), 0x80100100u), 0x01020304u);
    EXPECT_EQ(delivered(), 1u);
}

TEST_F(Cartridge, EveryTransferPostsOneMessageButUnknownRegionsNone) {
    tivra::do_dma(rdram(), queue, destination, 0x10000000u, 0, 0);
    EXPECT_EQ(delivered(), 1u);
    ::testing::internal::CaptureStderr();
    tivra::do_dma(rdram(), queue, destination, 0x04000000u, 4, 0);
    tivra::do_dma(rdram(), queue, destination, 0x04000000u, 4, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[WARN] PI DMA read from unknown region, phys address 0x04000000\n"
              "[WARN] PI DMA write to unknown region, phys address 0x04000000\n");
    EXPECT_EQ(delivered(), 1u);
    // A write (last argument 1) into the image throws instead.
    EXPECT_THROW(tivra::do_dma(rdram(), queue, destination, 0x10000000u, 4, 1), std::runtime_error);
}

TEST_F(Cartridge, RangesStopAtTheImageAndAtTheWritableMemory) {
    store_word(rdram(), destination - 1, 0xFFFFFFFFu);
    store_word(rdram(), destination + 3, 0xFFFFFFFFu);
    tivra::do_rom_read(rdram(), destination - 1, 0x10001FFEu, 8);
    // Image bytes 0x1FFE and 0x1FFF are FE FF; the six bytes past the image's end are written as
    // zero, replacing the FF fill.
    EXPECT_EQ(load_word(rdram(), destination - 1), 0xFEFF0000u);
    EXPECT_EQ(load_word(rdram(), destination + 3), 0u);

    // A guest length that runs past the read-write area stops at its end.
    tivra::do_dma(rdram(), queue, 0x9FFFFFFEu, 0x10000102u, 0xFFFFFFFFu, 0);
    EXPECT_EQ(load_byte(rdram(), 0x9FFFFFFFu), 0x03);
    // This PIO targets 0xA0000000, past the end just reached; the one delivered message is the
    // DMA's.
    tivra::do_rom_pio(rdram(), 0xA0000000u, 0x10000000u);
    EXPECT_EQ(delivered(), 1u);
}

// Every alignment of source and destination, and ranges that run past the image's end,
// against a plain byte-by-byte copy.
TEST_F(Cartridge, ReadsMatchAByteCopyAtEveryAlignment) {
    constexpr uint32_t base = 0x80110000u;
    for (uint32_t source : {0x10000000u, 0x10000003u, 0x10000006u, 0x10001F00u, 0x10001FF9u}) {
        for (uint32_t shift = 0; shift < 4; shift++) {
            for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 17u, 64u, 301u}) {
                std::memset(sorvane::host_address(rdram(), base), 0xCC, 0x400);
                tivra::do_rom_read(rdram(), base + shift, source, length);
                const std::span<const uint8_t> image = tivra::get_rom();
                for (uint32_t i = 0; i < length + 8; i++) {
                    // The image index starts from the source rounded down to even: 0x10000003
                    // reads from offset 2, and from 0x10001FF9 only eight bytes lie in the image
                    // before zeros follow.
                    const uint64_t index = uint64_t{source & ~1u} - 0x10000000u + i;
                    const uint8_t expected = i >= length ? 0xCC : index < image.size() ? image[index] : 0;
                    ASSERT_EQ(load_byte(rdram(), base + shift + i), expected)
                        << std::hex << source << " shift " << shift << " length " << length << " byte " << i;
                }
                // With shift 0 the byte before base lies outside the 0xCC fill, so the last filled
                // byte is checked instead.
                ASSERT_EQ(load_byte(rdram(), base + shift - 1 + (shift == 0 ? 0x400 : 0)), 0xCC);
            }
        }
    }
}

TEST_F(Cartridge, DmaNativeForcesTheCartridgeWindow) {
    // Without save memory a save-window transfer would end the program.
    tivra::set_save_type(tivra::SaveType::NoSave);
    // The destination, length and queue are the stack arguments at sp + 16, 20 and 24.
    store_word(rdram(), stack + 16, 0x80100100u);
    store_word(rdram(), stack + 20, 4);
    store_word(rdram(), stack + 24, queue);
    store_word(rdram(), 0x80100100u, 0xFFFFFFFFu);
    // do_dma would send 0x08000000 to the save window, but this native reads the image. The
    // address is past the image's end, so the destination word becomes zero and r2 is 0.
    set_args(0, 0, 0, 0x08000000u); // image byte 0x08000000, past this image's end
    osPiDmaStart_tivra(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(load_word(rdram(), 0x80100100u), 0u);
    // 0xB0001000 also lands in the image, at offset 0x1000, whose bytes are 00 01 02 03.
    set_args(0, 0, 0, 0xB0001000u);
    osPiDmaStart_tivra(rdram(), &ctx);
    EXPECT_EQ(load_word(rdram(), 0x80100100u), 0x00010203u);
    EXPECT_EQ(delivered(), 2u);
}

TEST_F(Cartridge, HandlesAddressTheImageAndTheSaveWindow) {
    set_args(0, 0, 0, 0);
    osCartHandleInit_tivra(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF80800000ull);
    EXPECT_EQ(load_word(rdram(), tivra::cart_handle_address + 0x0C), 0xB0000000u);
    osDriveHandleInit_tivra(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF8080005Cull);
    EXPECT_EQ(load_byte(rdram(), tivra::drive_handle_address + 4), 1);

    // Word read through the cartridge handle; the window's first word is never read.
    store_word(rdram(), 0x80100200u, 0xAAAAAAAAu);
    set_args(tivra::cart_handle_address, 0, 0x80100200u, 0);
    osEPiReadWord_tivra(rdram(), &ctx);
    EXPECT_EQ(load_word(rdram(), 0x80100200u), 0xAAAAAAAAu);
    // Offset 4 reads image bytes 04 to 07 into the word at a2.
    set_args(tivra::cart_handle_address, 4, 0x80100200u, 0);
    osEPiReadWord_tivra(rdram(), &ctx);
    EXPECT_EQ(load_word(rdram(), 0x80100200u), 0x04050607u);

    // A transfer to save memory through a handle whose base is the save window.
    tivra::set_save_type(tivra::SaveType::StaticRam);
    tivra_test::ConfigFolder folder;
    ASSERT_TRUE(tivra::set_save_file_name("", "cartridge"));
    tivra::load_save_file();
    constexpr uint32_t handle = 0x80100300u;
    constexpr uint32_t message = 0x80100400u;
    // This handle's base is 0xA8000000. The message fields at 0x04, 0x08, 0x0C and 0x10 hold the
    // queue, the memory address, the device offset and the length.
    store_word(rdram(), handle + 0x0C, 0xA8000000u);
    store_word(rdram(), message + 0x04, queue);
    store_word(rdram(), message + 0x08, 0x80100500u);
    store_word(rdram(), message + 0x0C, 0x7FFE); // the last two bytes of the SRAM, and past it
    store_word(rdram(), message + 0x10, 8);
    store_word(rdram(), 0x80100500u, 0x11223344u);
    // a2 = 1 writes eight bytes from 0x80100500 into save memory; a2 = 0 below reads them back
    // into 0x80100600.
    set_args(handle, message, 1, 0);
    osEPiDmaStart_tivra(rdram(), &ctx);
    store_word(rdram(), message + 0x08, 0x80100600u);
    set_args(handle, message, 0, 0);
    osEPiDmaStart_tivra(rdram(), &ctx);
    // Only the two bytes that fit, 11 22, come back; the rest of the word reads zero.
    EXPECT_EQ(load_word(rdram(), 0x80100600u), 0x11220000u);
    EXPECT_EQ(delivered(), 2u);
}

using CartridgeDeathTest = Cartridge;

TEST_F(CartridgeDeathTest, SaveWindowNeedsAnSramSaveType) {
    // With an EEPROM save type, a DMA into the save window exits with code 1.
    tivra::set_save_type(tivra::SaveType::Eeprom4K);
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            tivra::do_dma(rdram(), queue, destination, 0x08000000u, 4, 0);
        },
        ::testing::ExitedWithCode(1), "Attempted to use SRAM saving with other save type");
}

TEST_F(CartridgeDeathTest, RawDmaStubsEndTheProgram) {
    EXPECT_EXIT(osEPiRawStartDma_tivra(rdram(), &ctx), ::testing::ExitedWithCode(1),
                "Stub `osEPiRawStartDma_tivra` function called!");
}

} // namespace
