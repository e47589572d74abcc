// Emulated-memory access forms: word layout, XOR addressing, sign extension, doublewords
// and the unaligned loads and stores at every offset.
#include "tivra.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The sign-extended register value of console address 0x80000000, which maps to host offset 0.
constexpr gpr ram_base = 0xFFFFFFFF80000000ull;

class EmulatedMemory : public ::testing::Test {
protected:
    // A zeroed 32 KiB block; uint64_t elements keep it 8-byte aligned for doubleword accesses.
    std::vector<uint64_t> storage_ = std::vector<uint64_t>(0x1000, 0);
    uint8_t* rdram = reinterpret_cast<uint8_t*>(storage_.data());

    // Reads raw host memory, without the address mapping the MEM_ forms apply.
    uint8_t host_byte(std::size_t offset) const { return rdram[offset]; }

    // Console bytes big-endian: byte i of the console word at 0x80000100 + 4k.
    void fill_console_bytes(uint32_t console_offset, std::size_t count, uint8_t first) {
        // Writes count consecutive console bytes counting up from first, so a first of 0x81 gives
        // 81 82 83 84.
        for (std::size_t i = 0; i < count; ++i) {
            MEM_BU(static_cast<int64_t>(console_offset + i), ram_base) = static_cast<uint8_t>(first + i);
        }
    }
    uint8_t console_byte(uint32_t console_offset) { return MEM_BU(static_cast<int64_t>(console_offset), ram_base); }
};

TEST_F(EmulatedMemory, BytesAndHalfwordsUseTheXorOfTheirAddress) {
    struct Case {
        int64_t offset;
        std::size_t host_offset;
    };
    // A byte at console offset o sits at host offset o ^ 3: 1 goes to 2, 5 to 6, and 0x13 to 0x10.
    for (const Case& c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{3, 0}, Case{5, 6}, Case{0x13, 0x10}}) {
        std::memset(rdram, 0, 0x20);
        MEM_B(c.offset, ram_base) = 0x5A;
        EXPECT_EQ(host_byte(c.host_offset), 0x5A) << "byte at +" << c.offset;
    }
    // Halfwords use o ^ 2 and hold their value in host byte order.
    for (const Case& c : {Case{0, 2}, Case{2, 0}, Case{6, 4}}) {
        std::memset(rdram, 0, 0x20);
        MEM_H(c.offset, ram_base) = 0x1234;
        uint16_t stored = 0;
        std::memcpy(&stored, rdram + c.host_offset, 2);
        EXPECT_EQ(stored, 0x1234) << "halfword at +" << c.offset;
    }
    // Words need no swap: host offset 4 holds the value as a native word.
    MEM_W(4, ram_base) = 0x11223344;
    uint32_t word = 0;
    std::memcpy(&word, rdram + 4, 4);
    EXPECT_EQ(word, 0x11223344u);
}

TEST_F(EmulatedMemory, TheXorAppliesToTheWholeAddressAndNegativeDisplacements) {
    const gpr base = ram_base + 0x105; // an odd base register
    MEM_B(-2, base) = 0x77;            // console 0x80000103: host offset 0x100
    EXPECT_EQ(host_byte(0x100), 0x77);
    // Reading the same byte with base 0x100 and displacement 3 gives the same result, because the
    // XOR is taken on the sum.
    EXPECT_EQ(MEM_BU(3, ram_base + 0x100), 0x77);
    // Consecutive console bytes of one word read back in big-endian order.
    MEM_W(0x20, ram_base) = 0x0A0B0C0D;
    EXPECT_EQ(MEM_BU(0x20, ram_base), 0x0A);
    EXPECT_EQ(MEM_BU(0x23, ram_base), 0x0D);
    EXPECT_EQ(MEM_HU(0x20, ram_base), 0x0A0B);
    EXPECT_EQ(MEM_HU(0x22, ram_base), 0x0C0D);
}

TEST_F(EmulatedMemory, SignedFormsSignExtendAndUnsignedFormsZeroExtend) {
    // Byte 0 is 0x80 and the halfword at 2 is 0x8080, so every signed read has its top bit set.
    MEM_W(0, ram_base) = static_cast<int32_t>(0x80FF8080);
    EXPECT_EQ(static_cast<gpr>(MEM_B(0, ram_base)), 0xFFFFFFFFFFFFFF80ull);
    EXPECT_EQ(static_cast<gpr>(MEM_BU(0, ram_base)), 0x80ull);
    EXPECT_EQ(static_cast<gpr>(MEM_H(2, ram_base)), 0xFFFFFFFFFFFF8080ull);
    EXPECT_EQ(static_cast<gpr>(MEM_HU(2, ram_base)), 0x8080ull);
    EXPECT_EQ(static_cast<gpr>(MEM_W(0, ram_base)), 0xFFFFFFFF80FF8080ull);
    EXPECT_EQ(static_cast<gpr>(MEM_WU(0, ram_base)), 0x80FF8080ull);
    // Stores keep the low bits of the register.
    MEM_B(4, ram_base) = static_cast<int8_t>(static_cast<gpr>(0x1234567890ABCDEFull));
    EXPECT_EQ(MEM_BU(4, ram_base), 0xEF);
}

TEST_F(EmulatedMemory, DoublewordsStoreTheHighWordFirst) {
    // The high word goes to the lower address, as in a big-endian doubleword.
    SD(0x1122334455667788ull, 0x10, ram_base);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0x10, ram_base)), 0x11223344u);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0x14, ram_base)), 0x55667788u);
    EXPECT_EQ(LD(0x10, ram_base), 0x1122334455667788ull);

    tivra_context ctx{};
    ctx.f20.d = 1.0;
    // A double 1.0 stored from an FPR union puts 0x3FF00000 first.
    SD(ctx.f20.u64, 0x18, ram_base);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0x18, ram_base)), 0x3FF00000u);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0x1C, ram_base)), 0u);
    ctx.f22.u64 = LD(0x18, ram_base);
    EXPECT_EQ(ctx.f22.d, 1.0);
}

TEST_F(EmulatedMemory, AddressesMapAcrossTheWholeConsoleSpace) {
    // Console 0x80000000 is offset 0; 0xA4300000 is offset 0x24300000; 0x00000000 lands
    // at 0x80000000. Checked on the address rule alone: these lie outside this block.
    EXPECT_EQ(TIVRA_OFFSET(TIVRA_EA(0, ram_base)), 0u);
    EXPECT_EQ(TIVRA_OFFSET(TIVRA_EA(0, 0xFFFFFFFFA4300000ull)), 0x24300000u);
    EXPECT_EQ(TIVRA_OFFSET(TIVRA_EA(0, 0)), 0x80000000u);
    // The displacement is added before the 32-bit wrap: 0 - 4 gives 0xFFFFFFFC, which is offset
    // 0x7FFFFFFC, and base 0xFFFFFFFFFFFFFFFC gives the same.
    EXPECT_EQ(TIVRA_OFFSET(TIVRA_EA(-4, 0)), 0x7FFFFFFCu);
    EXPECT_EQ(TIVRA_OFFSET(TIVRA_EA(0, 0xFFFFFFFFFFFFFFFCull)), 0x7FFFFFFCu);
}

TEST_F(EmulatedMemory, AddAndSubtractKeepThirtyTwoBitsSignExtended) {
    // The sum is cut to 32 bits and then sign-extended: 0x7FFFFFFF + 1 becomes 0x80000000, which
    // reads as 0xFFFFFFFF80000000.
    EXPECT_EQ(ADD32(0x7FFFFFFFull, 1), 0xFFFFFFFF80000000ull);
    EXPECT_EQ(ADD32(0xFFFFFFFF80000000ull, 0x10), 0xFFFFFFFF80000010ull);
    EXPECT_EQ(SUB32(0, 1), 0xFFFFFFFFFFFFFFFFull);
    // Bits above 32 in an operand are dropped: low word 5 minus 3 is 2.
    EXPECT_EQ(SUB32(0x1234567800000005ull, 3), 2ull);
    EXPECT_TRUE(SIGNED(0xFFFFFFFFFFFFFFFFull) < SIGNED(0));
}

// Byte-level reference of the unaligned forms on big-endian console memory: the register
// is a big-endian byte string r[0..n).
template <std::size_t N>
std::array<uint8_t, N> register_bytes(uint64_t value) {
    // Most significant byte first, taken from the low N bytes of value:
    // register_bytes<4>(0x0A0B0C0D) is 0A 0B 0C 0D.
    std::array<uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * (N - 1 - i)));
    }
    return bytes;
}

template <std::size_t N>
uint64_t register_value(const std::array<uint8_t, N>& bytes) {
    // The inverse of register_bytes, joining the bytes most significant first.
    uint64_t value = 0;
    for (uint8_t b : bytes) {
        value = (value << 8) | b;
    }
    return value;
}

TEST_F(EmulatedMemory, UnalignedWordFormsAtEveryOffset) {
    constexpr uint64_t old_value = 0xFFFFFFFFA1B2C3D4ull;
    constexpr uint32_t word = 0x100;
    for (uint32_t k = 0; k < 4; ++k) {
        fill_console_bytes(word, 4, 0x81); // bytes 81 82 83 84
        // Reference lwl at offset k: register bytes 0 to 3 - k take memory bytes k to 3, and the
        // rest keep the old value. At k = 1 that is 82 83 84 D4, then sign-extended.
        auto left = register_bytes<4>(old_value);
        for (uint32_t j = k; j < 4; ++j) {
            left[j - k] = console_byte(word + j);
        }
        EXPECT_EQ(do_lwl(rdram, word + k, ram_base, old_value),
                  static_cast<gpr>(static_cast<int32_t>(register_value(left))))
            << "lwl at +" << k;

        // Reference lwr: register bytes 3 - k to 3 take memory bytes 0 to k. At k = 1 that is A1
        // B2 81 82, so the result is 0xFFFFFFFFA1B28182.
        auto right = register_bytes<4>(old_value);
        for (uint32_t j = 0; j <= k; ++j) {
            right[3 - k + j] = console_byte(word + j);
        }
        EXPECT_EQ(do_lwr(rdram, word + k, ram_base, old_value),
                  static_cast<gpr>(static_cast<int32_t>(register_value(right))))
            << "lwr at +" << k;

        const auto stored = register_bytes<4>(0x0A0B0C0D);
        // swl at k writes register bytes 0 to 3 - k into memory k to 3 and leaves the bytes below
        // k: at k = 1 memory becomes 81 0A 0B 0C.
        do_swl(rdram, word + k, ram_base, 0x0A0B0C0D);
        for (uint32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(console_byte(word + j), j < k ? 0x81 + j : stored[j - k]) << "swl at +" << k << " byte " << j;
        }
        // Refilled because swl changed the word; the loads above only read it.
        fill_console_bytes(word, 4, 0x81);
        // swr at k writes register bytes 3 - k to 3 into memory 0 to k: at k = 1 that is 0C 0D 83
        // 84.
        do_swr(rdram, word + k, ram_base, 0x0A0B0C0D);
        for (uint32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(console_byte(word + j), j > k ? 0x81 + j : stored[3 - k + j]) << "swr at +" << k << " byte " << j;
        }
    }
}

TEST_F(EmulatedMemory, UnalignedWordPairsMoveFourBytesFromAnyAddress) {
    fill_console_bytes(0x100, 12, 0x10);
    const uint32_t expected[] = {0x10111213, 0x11121314, 0x12131415, 0x13141516};
    for (uint32_t k = 0; k < 4; ++k) {
        // lwl at a and lwr at a + 3 together load the four bytes from a; at k = 1 these are 11 12
        // 13 14.
        gpr value = do_lwl(rdram, 0x100 + k, ram_base, 0);
        value = do_lwr(rdram, 0x100 + k + 3, ram_base, value);
        EXPECT_EQ(value, static_cast<gpr>(static_cast<int32_t>(expected[k]))) << "at +" << k;

        // The matching store pair writes all four bytes at every alignment, and the load pair
        // reads back the sign-extended word.
        do_swl(rdram, 0x200 + k, ram_base, 0xCAFEF00D);
        do_swr(rdram, 0x200 + k + 3, ram_base, 0xCAFEF00D);
        EXPECT_EQ(do_lwr(rdram, 0x200 + k + 3, ram_base, do_lwl(rdram, 0x200 + k, ram_base, 0)),
                  0xFFFFFFFFCAFEF00Dull);
        EXPECT_EQ(console_byte(0x200 + k), 0xCA);
        EXPECT_EQ(console_byte(0x200 + k + 3), 0x0D);
    }
}

TEST_F(EmulatedMemory, UnalignedDoublewordFormsAtEveryOffset) {
    constexpr uint64_t old_value = 0xA1A2A3A4A5A6A7A8ull;
    constexpr uint64_t stored_value = 0x0102030405060708ull;
    constexpr uint32_t dword = 0x300;
    const auto stored = register_bytes<8>(stored_value);
    for (uint32_t k = 0; k < 8; ++k) {
        fill_console_bytes(dword, 8, 0x81);
        // The same reference as the word forms, over eight bytes; with all 64 bits filled there is
        // no sign extension.
        auto left = register_bytes<8>(old_value);
        for (uint32_t j = k; j < 8; ++j) {
            left[j - k] = console_byte(dword + j);
        }
        EXPECT_EQ(do_ldl(rdram, dword + k, ram_base, old_value), register_value(left)) << "ldl at +" << k;
        auto right = register_bytes<8>(old_value);
        for (uint32_t j = 0; j <= k; ++j) {
            right[7 - k + j] = console_byte(dword + j);
        }
        EXPECT_EQ(do_ldr(rdram, dword + k, ram_base, old_value), register_value(right)) << "ldr at +" << k;

        do_sdl(rdram, dword + k, ram_base, stored_value);
        for (uint32_t j = 0; j < 8; ++j) {
            EXPECT_EQ(console_byte(dword + j), j < k ? 0x81 + j : stored[j - k]) << "sdl at +" << k;
        }
        fill_console_bytes(dword, 8, 0x81);
        do_sdr(rdram, dword + k, ram_base, stored_value);
        for (uint32_t j = 0; j < 8; ++j) {
            EXPECT_EQ(console_byte(dword + j), j > k ? 0x81 + j : stored[7 - k + j]) << "sdr at +" << k;
        }
    }
    // The pair reads eight bytes from an odd address.
    fill_console_bytes(0x400, 16, 0x20);
    // Console 0x403 holds 0x23, so the eight bytes run 23 through 2A.
    EXPECT_EQ(do_ldr(rdram, 0x403 + 7, ram_base, do_ldl(rdram, 0x403, ram_base, 0)), 0x232425262728292Aull);
}

} // namespace
