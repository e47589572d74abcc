// The game entry, its boot hook, and the inflating of compressed code streams: synthetic
// images built here with zlib and gzip streams at the game's stream offsets.
#include "host_fakes.hpp"
#include "tivra/game_entry.hpp"
#include "tivra/generated_code.hpp"
#include "tivra_cartridge/cartridge.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Wrapper { Zlib, Gzip };

std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& data, Wrapper wrapper) {
    z_stream stream{};
    // windowBits 31 is 15 plus 16, which makes zlib write a gzip header and trailer around the
    // deflate data; plain 15 gives the zlib header and Adler-32 trailer.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, wrapper == Wrapper::Gzip ? 31 : 15, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound gives the largest possible output for this input, so the single Z_FINISH call
    // below always has room and is expected to end the stream at once rather than being looped.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Trims the buffer from the bound down to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Builds filler bytes from (i*i + seed) % 251, so every value fits a byte and repeats every 251
// positions; for example seed 3 at i = 2 gives 7, and a different seed shifts every byte.
std::vector<uint8_t> pattern(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i++) {
        bytes[i] = static_cast<uint8_t>((i * i + seed) % 251);
    }
    return bytes;
}

// Only `size` is passed as the input length, so a test can give less than the whole vector to
// truncate a stream, or claim far more to reach the size check.
std::string inflate(const std::vector<uint8_t>& data, std::size_t size,
                    std::size_t limit = tivra::inflate_output_limit) {
    std::string out;
    tivra::inflate_to_string(limit, out, data.data(), size);
    return out;
}

std::string as_string(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Returns the text of the runtime_error, or "no error" on success, so tests compare messages with
// EXPECT_EQ instead of only catching a type.
std::string error_of(const std::vector<uint8_t>& data, std::size_t size,
                     std::size_t limit = tivra::inflate_output_limit) {
    try {
        inflate(data, size, limit);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(Inflate, ZlibAndGzipStreams) {
    const std::vector<uint8_t> payload = pattern(5000, 3);
    for (Wrapper wrapper : {Wrapper::Zlib, Wrapper::Gzip}) {
        const std::vector<uint8_t> stream = deflate_bytes(payload, wrapper);
        // The same call inflates both wrappers, so the inflater must tell zlib from gzip by the
        // header alone.
        EXPECT_EQ(inflate(stream, stream.size()), as_string(payload));
    }
}

// The output grows by twice the input size per pass; an output of exactly that size fills
// the first pass and the second writes nothing.
TEST(Inflate, OutputOfExactlyTwiceTheInput) {
    std::vector<uint8_t> stream = deflate_bytes(std::vector<uint8_t>(1000, 0), Wrapper::Zlib);
    // This assert is the premise of the test: padding to 500 bytes must only add bytes after the
    // stream's end.
    ASSERT_LT(stream.size(), 500u);
    stream.resize(500); // bytes after the stream's end are not read
    // With an input size of 500 the first pass allots 1000 bytes, which is exactly the payload.
    EXPECT_EQ(inflate(stream, 500), std::string(1000, '\0'));
}

TEST(Inflate, ManyPassesForAHighlyCompressedStream) {
    // 200000 identical bytes compress to a small fraction of their size, so growing by twice the
    // input per pass takes many passes.
    const std::vector<uint8_t> payload(200000, 'x');
    const std::vector<uint8_t> stream = deflate_bytes(payload, Wrapper::Zlib);
    EXPECT_EQ(inflate(stream, stream.size()), as_string(payload));
}

TEST(Inflate, FailuresRaiseWithTheirText) {
    const std::vector<uint8_t> stream = deflate_bytes(pattern(5000, 9), Wrapper::Zlib);
    const std::vector<uint8_t> gzip = deflate_bytes(pattern(5000, 9), Wrapper::Gzip);
    const std::vector<uint8_t> zeros = deflate_bytes(std::vector<uint8_t>(1000, 0), Wrapper::Zlib);
    const std::vector<uint8_t> bad_block = {0x78, 0x9C, 0xFF, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> bad_header = {0x12, 0x34, 0x56, 0x78};

    // Cutting the zlib stream in half stops it mid-data; the gzip stream loses half of its 8-byte
    // trailer; and an empty input gives the same truncation text rather than a header error.
    EXPECT_EQ(error_of(stream, stream.size() / 2), "compressed stream is truncated");
    EXPECT_EQ(error_of(gzip, gzip.size() - 4), "compressed stream is truncated");
    EXPECT_EQ(error_of(stream, 0), "compressed stream is truncated");
    // 0x78 0x9C is a valid zlib header, and the low three bits of 0xFF give a final block of type
    // 3, which deflate reserves.
    EXPECT_EQ(error_of(bad_block, bad_block.size()), "invalid block type");
    // 0x12 is not gzip's first magic byte, and 0x1234 is not a multiple of 31, so zlib's header
    // checksum fails.
    EXPECT_EQ(error_of(bad_header, bad_header.size()), "incorrect header check");
    // Checked before any output is allocated, so the data is never read.
    EXPECT_EQ(error_of(bad_header, 0x30000000), "size may use more memory than intended when decompressing");
    // With c the compressed size, the limit 2c + 5 admits the first pass of 2c bytes but not the
    // next; 1000 zeros compress far below 500 bytes, so the output cannot fit. For example, if c
    // were 20 the limit would be 45, the first pass 40 and the next 80.
    EXPECT_EQ(error_of(zeros, zeros.size(), 2 * zeros.size() + 5),
              "size of output string will use more memory then intended when decompressing");
}

class GameImage : public ::testing::Test {
protected:
    struct Slot {
        uint32_t offset;
        uint32_t size;
    };
    // Each slot ends exactly where the next begins; for example 0x787FD0 + 0x4F3E4 = 0x7D73B4.
    static constexpr Slot slots[4] = {{0x787FD0, 0x4F3E4}, {0x7D73B4, 0xC71C}, {0x7E3AD0, 0x128D1}, {0x7F63A1, 0x383C}};

    // An 8 MiB image whose four streams inflate to `payloads`; the rest of the image is a pattern.
    std::vector<uint8_t> image_with(const std::vector<std::vector<uint8_t>>& payloads) {
        // The rest of the image is non-zero filler, so the comparison notices if the image part of
        // the output differs from the input.
        std::vector<uint8_t> image = pattern(tivra::game_image_size, 1);
        for (std::size_t i = 0; i < 4; i++) {
            // Slot 1 gets a gzip stream and the others zlib, so one image exercises both wrappers.
            const std::vector<uint8_t> stream = deflate_bytes(payloads[i], i == 1 ? Wrapper::Gzip : Wrapper::Zlib);
            // A stream longer than its slot would overwrite the start of the next slot.
            EXPECT_LE(stream.size(), slots[i].size);
            std::memcpy(image.data() + slots[i].offset, stream.data(), stream.size());
        }
        return image;
    }
};

TEST_F(GameImage, InflatedGroupsFollowTheImagePaddedTo16) {
    const std::vector<std::vector<uint8_t>> payloads = {pattern(1001, 2), pattern(2002, 3), pattern(3003, 4),
                                                         pattern(77, 5)};
    const std::vector<uint8_t> image = image_with(payloads);
    const std::vector<uint8_t> extended = tivra::decompress_game_image(image);

    // Expected output: the whole image unchanged, then streams 0 and 1 back to back and
    // zero-padded to a multiple of 16, then streams 2 and 3, padded again.
    std::vector<uint8_t> expected = image;
    expected.insert(expected.end(), payloads[0].begin(), payloads[0].end());
    expected.insert(expected.end(), payloads[1].begin(), payloads[1].end());
    expected.resize((expected.size() + 15) / 16 * 16, 0);
    const std::size_t second_group = expected.size();
    expected.insert(expected.end(), payloads[2].begin(), payloads[2].end());
    expected.insert(expected.end(), payloads[3].begin(), payloads[3].end());
    expected.resize((expected.size() + 15) / 16 * 16, 0);

    // 1001 + 2002 = 3003 bytes pad to 3008, so the second group starts at 0x800000 + 3008. Streams
    // 2 and 3 then add 3003 + 77 = 3080, which pads to 3088.
    EXPECT_EQ(second_group, 0x800000u + 3008u);
    ASSERT_EQ(extended.size(), expected.size());
    EXPECT_TRUE(extended == expected);
}

TEST_F(GameImage, ImagesOfAnotherSizeGiveNothing) {
    // Any length other than game_image_size, empty included, gives an empty vector rather than an
    // exception.
    EXPECT_TRUE(tivra::decompress_game_image(std::vector<uint8_t>(tivra::game_image_size + 1)).empty());
    EXPECT_TRUE(tivra::decompress_game_image(std::vector<uint8_t>(tivra::game_image_size - 1)).empty());
    EXPECT_TRUE(tivra::decompress_game_image({}).empty());
}

TEST_F(GameImage, BrokenStreamRaises) {
    std::vector<uint8_t> image = image_with({pattern(100, 1), pattern(100, 2), pattern(100, 3), pattern(100, 4)});
    image[0x7E3AD0] = 0x00; // stream 3 loses its header
    // A broken stream throws, unlike a wrong image size, which only returns empty.
    EXPECT_THROW(tivra::decompress_game_image(image), std::runtime_error);
}

TEST(GameEntry, TheOneRegisteredGame) {
    ASSERT_EQ(tivra::game_entries.size(), 1u);
    const tivra::GameEntry& entry = tivra::game_entries.front();
    EXPECT_EQ(entry.image_digest, tivra::cartridge::image_digest());
    EXPECT_EQ(entry.header_name, "Tessark");
    EXPECT_EQ(entry.display_name, "Tessark: Tivrad");
    EXPECT_EQ(entry.game_id, "tk.n64.us");
    EXPECT_EQ(entry.mod_game_id, "tk");
    EXPECT_EQ(entry.save_type, tivra::SaveType::Eeprom4K);
    EXPECT_FALSE(entry.reserved_flag);
    EXPECT_TRUE(entry.compressed_code);
    // Function pointers are compared, so the entry must point at decompress_game_image,
    // game_entrypoint and on_game_boot themselves.
    EXPECT_EQ(entry.image_decompressor, tivra::decompress_game_image);
    // The address is held sign-extended from 32 bits, the same value get_entrypoint_address
    // returns in host_fakes.cpp.
    EXPECT_EQ(entry.entry_address, static_cast<int32_t>(0x8021ED00u));
    EXPECT_EQ(entry.entry_routine, game_entrypoint);
    EXPECT_EQ(entry.thread_start_hook, nullptr);
    EXPECT_EQ(entry.boot_hook, tivra::on_game_boot);
}

TEST(GameEntry, BootHookSendsThePrintRoutineToThePatch) {
    // Both arguments are null, so the hook must not use them; its only visible effect is on the
    // function lookup checked next.
    tivra::on_game_boot(nullptr, nullptr);
    EXPECT_EQ(get_function(static_cast<int32_t>(0x8029A7E4u)), patch_func_80801B14);
}

} // namespace
