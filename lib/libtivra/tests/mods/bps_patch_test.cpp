/*
 * Tests applying BPS patches to a source buffer. PatchBuilder writes the magic, the header
 * numbers, the actions and the signed offsets byte by byte, so each test spells out a patch action
 * by action and then checks the target it produces. Two tests trace all four action kinds and
 * overlapping target copies. The fault tests feed malformed or size-inflating patches through
 * expect_refused, which requires InvalidPatch and an unchanged target.
 */
#include "tivra/mods/bps_patch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using tivra::mods::apply_bps_patch;
using tivra::mods::BpsPatchResult;

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes BPS numbers and actions for building patches in tests.
struct PatchBuilder {
    Bytes bytes;

    PatchBuilder() {
        for (char c : std::string_view("BPS1")) {
            bytes.push_back(uint8_t(c));
        }
    }

    // Variable-length number: seven bits per byte, lowest group first, with the high bit set only
    // on the last byte. One is subtracted after each shift, so every value has a single encoding;
    // for example 128 becomes 0x00 then 0x80, while 5 is the single byte 0x85.
    PatchBuilder& number(uint64_t value) {
        while (true) {
            uint8_t x = value & 0x7F;
            value >>= 7;
            if (value == 0) {
                bytes.push_back(0x80 | x);
                return *this;
            }
            bytes.push_back(x);
            value--;
        }
    }
    PatchBuilder& header(uint64_t source, uint64_t target, const std::string& metadata = "") {
        number(source).number(target).number(metadata.size());
        bytes.insert(bytes.end(), metadata.begin(), metadata.end());
        return *this;
    }
    // Kind 0 copies source bytes at the output position, 1 takes raw bytes that follow in the
    // patch, and 2 and 3 copy from the source or the target at a cursor moved by the next offset.
    // The length is stored minus one, above the two kind bits.
    PatchBuilder& action(uint64_t kind, uint64_t length) { return number(((length - 1) << 2) | kind); }
    PatchBuilder& offset(int64_t value) {
        // The sign goes in the low bit and the magnitude above it: -4 encodes as 9 and +4 as 8.
        return number(value < 0 ? (uint64_t(-value) << 1) | 1 : uint64_t(value) << 1);
    }
    PatchBuilder& raw(const Bytes& data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    Bytes finish() {
        // The twelve bytes fill the three four-byte checksum slots at the end of the patch.
        bytes.insert(bytes.end(), 12, 0xAB); // checksums are not compared
        return bytes;
    }
};

} // namespace

TEST(BpsPatch, EmptyPatchAndSourceSizeChecks) {
    Bytes empty_patch = PatchBuilder().header(0, 0).finish();
    Bytes target{9};
    EXPECT_EQ(apply_bps_patch({}, empty_patch, target), BpsPatchResult::Good);
    EXPECT_TRUE(target.empty());

    target = {9};
    Bytes one{1};
    EXPECT_EQ(apply_bps_patch(one, empty_patch, target), BpsPatchResult::SourceSizeMismatch);
    EXPECT_EQ(target, Bytes{9});

    Bytes longer = empty_patch;
    // One byte past the footer makes the whole patch invalid.
    longer.push_back(0);
    EXPECT_EQ(apply_bps_patch({}, longer, target), BpsPatchResult::InvalidPatch);
}

TEST(BpsPatch, AllFourActionsBuildTheTarget) {
    Bytes source{'a', 'b', 'c', 'd', 'e', 'f'};
    Bytes patch = PatchBuilder()
                      .header(source.size(), 12, "meta")
                      .action(0, 2)          // "ab" from the source at the target's size
                      .action(1, 2).raw({'X', 'Y'})
                      .action(2, 2).offset(4) // "ef"
                      .action(2, 2).offset(-4) // cursor 6 - 4 = 2: "cd"
                      .action(3, 4).offset(1)  // target from 1: "bXYe"
                      .finish();
    Bytes target;
    ASSERT_EQ(apply_bps_patch(source, patch, target), BpsPatchResult::Good);
    EXPECT_EQ(std::string(target.begin(), target.end()), "abXYefcdbXYe");
}

TEST(BpsPatch, TargetCopyRepeatsBytesItJustWrote) {
    Bytes source{'z'};
    // The target copy reads from offset 0 while writing, so each byte it reads was written one
    // step before, and one 'z' fills all five.
    Bytes patch = PatchBuilder().header(1, 5).action(0, 1).action(3, 4).offset(0).finish();
    Bytes target;
    ASSERT_EQ(apply_bps_patch(source, patch, target), BpsPatchResult::Good);
    EXPECT_EQ(target, Bytes(5, 'z'));
}

struct FaultCase {
    const char* what;
    Bytes patch;
};

// Every patch is refused as invalid and leaves the target as it was.
void expect_refused(const std::vector<FaultCase>& cases) {
    const Bytes source{1, 2, 3, 4};
    for (const FaultCase& c : cases) {
        Bytes target{7, 7};
        EXPECT_EQ(apply_bps_patch(source, c.patch, target), BpsPatchResult::InvalidPatch) << c.what;
        EXPECT_EQ(target, (Bytes{7, 7})) << c.what;
    }
}

TEST(BpsPatch, FaultsLeaveTheTargetUntouched) {
    // In "header cut" the target size number never gets its final high-bit byte. The metadata case
    // uses bytes without finish, so no footer follows. The hostile length asks for a target copy
    // of 2^40 bytes after one declared byte.
    expect_refused({
        {"no magic", Bytes{'B', 'P', 'S', '2', 0x80, 0x80, 0x80}},
        {"too short", Bytes{'B', 'P'}},
        {"header cut", Bytes{'B', 'P', 'S', '1', 0x84, 0x00}},
        {"source read past the end", PatchBuilder().header(4, 5).action(0, 5).finish()},
        {"target read past the patch", PatchBuilder().header(4, 4).action(1, 100).finish()},
        {"source copy below zero", PatchBuilder().header(4, 1).action(2, 1).offset(-1).finish()},
        {"target copy from nothing", PatchBuilder().header(4, 1).action(3, 1).offset(0).finish()},
        {"metadata runs to the end", PatchBuilder().header(4, 0, std::string(20, 'm')).bytes},
        {"hostile length", PatchBuilder().header(4, 1).action(0, 1).action(3, uint64_t(1) << 40).offset(0).finish()},
    });
}

// Patches made to exhaust the host: the declared target size is the exact output size.
TEST(HostileBpsPatch, OutputMustEqualTheDeclaredTargetSize) {
    // Each patch here overruns or falls short of its declared target size, or declares a size
    // above what the patcher accepts; for example, a 2^30-1 byte target copy follows a one-byte
    // declared target.
    expect_refused({
        {"a byte declared, a gibibyte written",
         PatchBuilder().header(4, 1).action(0, 1).action(3, (uint64_t(1) << 30) - 1).offset(0).finish()},
        {"source read past the declared size", PatchBuilder().header(4, 2).action(0, 3).finish()},
        {"target read past the declared size", PatchBuilder().header(4, 1).action(1, 2).raw({5, 6}).finish()},
        {"fewer bytes than declared", PatchBuilder().header(4, 5).action(0, 3).finish()},
        {"declared beyond the cap", PatchBuilder().header(4, uint64_t(1) << 62).finish()},
    });
}

TEST(HostileBpsPatch, LongOverlappingTargetCopiesRepeatTheirPattern) {
    struct Case {
        Bytes seed;
        uint64_t offset;
        uint64_t length;
    } cases[] = {
        {{'a', 'b', 'c'}, 0, 10},        // period 3 across several doubling passes
        {{'a', 'b', 'c', 'd'}, 1, 2},    // no overlap
        {{'q'}, 0, (uint64_t(1) << 24)}, // a 16 MiB run from one byte
    };
    for (const Case& c : cases) {
        const uint64_t size = c.seed.size() + c.length;
        Bytes patch = PatchBuilder()
                          .header(0, size)
                          .action(1, c.seed.size())
                          .raw(c.seed)
                          .action(3, c.length)
                          .offset(int64_t(c.offset))
                          .finish();
        Bytes target;
        ASSERT_EQ(apply_bps_patch({}, patch, target), BpsPatchResult::Good) << c.length;
        Bytes expected = c.seed;
        // The expected bytes follow the same rule: each byte is read at offset+i after the earlier
        // ones are appended. So a seed of abc with offset 0 and length 10 gives abcabcabcabca.
        for (uint64_t i = 0; i < c.length; i++) {
            expected.push_back(expected[c.offset + i]);
        }
        // EXPECT_TRUE keeps a failure from printing both 16 MiB buffers.
        EXPECT_TRUE(target == expected) << c.length;
    }
}
