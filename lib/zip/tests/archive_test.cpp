/*
 * Exercises zip::Archive and zip::resolve_entry_path against archives that the test writer builds
 * in memory, so every byte of the input is known. Most tests write an archive, open it with
 * open_memory or open_file, then look entries up with find or read and compare them with the
 * source data. Others hand read a copied Entry with forged sizes, offsets or flags, or cut and
 * corrupt the bytes, and expect a refusal rather than a crash. One test watches the largest
 * allocation to check that a declared size is not trusted up front.
 */
#include "zip/archive.hpp"
#include "zip_writer.hpp"

#include <tivra_test/allocation_probe.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using zip::Archive;
using zip::test::bytes_of;
using zip::test::write_zip;
using zip::test::WriterEntry;
using zip::test::WriterOptions;

namespace {

// Deterministic for a given seed, since mt19937 is seeded explicitly, so a failing case
// reproduces. Blocks of 512 bytes alternate: even blocks get i % 7 and odd blocks get random
// bytes; for example, i = 600 lies in block 1 and is random.
std::vector<uint8_t> noise(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; i++) {
        // Half random, half repetitive, so deflate and zstd both have work to do.
        out[i] = (i / 512) % 2 ? uint8_t(rng()) : uint8_t(i % 7);
    }
    return out;
}

// Covers a small text entry, an empty entry, a 300 KiB entry and a directory. The directory always
// uses method 0, whatever method is asked for, and the round-trip test expects it to report
// is_directory.
std::vector<WriterEntry> sample_entries(uint16_t method) {
    return {
        {"mod.json", bytes_of("{\"id\": \"sample\"}"), method},
        {"empty.bin", {}, method},
        {"textures/large.bin", noise(300 * 1024, 7), method},
        {"textures/", {}, 0},
    };
}

} // namespace

// One parameter of the round-trip suite: the compression method number as the writer understands
// it (0, 8 or 93), and whether every size and offset goes through ZIP64 records.
struct RoundTripCase {
    uint16_t method;
    bool zip64;
};

class ZipRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Checks that the entry count matches, so no entry is dropped or duplicated, and that each entry's
// declared uncompressed size and bytes match. The archive comment places bytes after the end
// record, and opening must still succeed.
TEST_P(ZipRoundTrip, EveryEntryReadsBackExactly) {
    auto entries = sample_entries(GetParam().method);
    WriterOptions options;
    options.zip64 = GetParam().zip64;
    options.comment = "packed for tests";
    auto bytes = write_zip(entries, options);

    std::string error;
    auto archive = Archive::open_memory(bytes, &error);
    ASSERT_NE(archive, nullptr) << error;
    ASSERT_EQ(archive->entries().size(), entries.size());
    for (const WriterEntry& expected : entries) {
        const zip::Entry* entry = archive->find(expected.name);
        ASSERT_NE(entry, nullptr) << expected.name;
        EXPECT_EQ(entry->uncompressed_size, expected.data.size());
        auto data = archive->read(*entry);
        ASSERT_TRUE(data.has_value()) << expected.name;
        EXPECT_EQ(*data, expected.data) << expected.name;
    }
    EXPECT_TRUE(archive->find("textures/")->is_directory());
}

// Six cases, each method with and without ZIP64. The name generator turns method 8 with zip64 into
// "method8_zip64"; gtest needs these names to be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Methods, ZipRoundTrip,
                         ::testing::Values(RoundTripCase{0, false}, RoundTripCase{8, false}, RoundTripCase{93, false},
                                           RoundTripCase{0, true}, RoundTripCase{8, true}, RoundTripCase{93, true}),
                         [](const auto& param_info) {
                             const RoundTripCase& c = param_info.param;
                             return "method" + std::to_string(c.method) + (c.zip64 ? "_zip64" : "");
                         });

// "Mod.json" is written twice, with contents "b" then "c", and reading it yields "c", so the later
// duplicate wins. Lookups that differ in case or use a backslash separator find nothing, so names
// are compared byte for byte.
TEST(ZipArchive, LookupIsExactAndCaseSensitiveAndLaterDuplicatesWin) {
    auto bytes = write_zip({{"sub/mod.json", bytes_of("a")}, {"Mod.json", bytes_of("b")}, {"Mod.json", bytes_of("c")}});
    auto archive = Archive::open_memory(bytes);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->find("mod.json"), nullptr);
    EXPECT_EQ(archive->find("MOD.JSON"), nullptr);
    EXPECT_EQ(archive->find("sub\\mod.json"), nullptr);
    EXPECT_NE(archive->find("sub/mod.json"), nullptr);
    EXPECT_EQ(archive->read("Mod.json"), bytes_of("c"));
    EXPECT_FALSE(archive->read("missing").has_value());
}

// The writer stores unix_mode in the high 16 bits of the external attributes and marks the entry
// as made on Unix. A link mode must be reported as a symbolic link; a regular file mode and an
// entry without a mode must not be.
TEST(ZipArchive, SymbolicLinksOfUnixArchiversAreKnown) {
    auto bytes = write_zip({{"link.nrm", bytes_of("/etc/passwd"), 0, 0120777},
                            {"file.nrm", bytes_of("x"), 0, 0100644},
                            {"plain.nrm", bytes_of("y")}});
    auto archive = Archive::open_memory(bytes);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->find("link.nrm")->is_symbolic_link());
    EXPECT_FALSE(archive->find("file.nrm")->is_symbolic_link());
    EXPECT_FALSE(archive->find("plain.nrm")->is_symbolic_link());
}

// The prefix shifts every offset by its length, so opening succeeds only if the archive is located
// from its end. The process id keeps parallel runs from sharing a file. The archive is reset
// before the file is removed, and opening the now missing path must fail and fill the error
// string.
TEST(ZipArchive, OpensFromAFileWithLeadingBytes) {
    WriterOptions options;
    options.prefix = bytes_of("#!self-extracting stub\n");
    auto bytes = write_zip(sample_entries(8), options);
    auto path = std::filesystem::temp_directory_path() / ("tivra_zip_" + std::to_string(::getpid()) + ".nrm");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    auto archive = Archive::open_file(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->read("mod.json"), bytes_of("{\"id\": \"sample\"}"));
    archive.reset();
    std::filesystem::remove(path);

    std::string error;
    EXPECT_EQ(Archive::open_file(path, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Empty input, a bare two-byte "PK" and 4096 bytes without an end record must each be refused,
// with an error message.
TEST(ZipArchive, RejectsWhatIsNotAnArchive) {
    std::string error;
    for (const std::string& text : {std::string(), std::string("PK"), std::string(4096, 'x')}) {
        auto bytes = bytes_of(text);
        EXPECT_EQ(Archive::open_memory(bytes, &error), nullptr) << text.size();
        EXPECT_FALSE(error.empty());
    }
}

// Method 0 stores the data as is, so flipping a byte inside it changes the content without
// breaking any structure: opening still succeeds and only read fails.
TEST(ZipArchive, CorruptedDataFailsTheCrcCheck) {
    auto bytes = write_zip({{"a.bin", noise(1000, 1), 0}});
    bytes[40] ^= 0xFF; // inside the stored data (header 30 + name 5)
    auto archive = Archive::open_memory(bytes);
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->read("a.bin").has_value());
}

// Opens every prefix of the archive: one byte at a time for the first 512 bytes and the last 1024,
// and in steps of 997 in between. Nothing is asserted; the test passes if no prefix crashes or
// trips a sanitizer.
TEST(ZipArchive, EveryTruncationFailsCleanly) {
    for (uint16_t method : {0, 8, 93}) {
        auto full = write_zip(sample_entries(method));
        for (size_t size = 0; size < full.size(); size += (size < 512 || full.size() - size < 1024) ? 1 : 997) {
            std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(size));
            auto archive = Archive::open_memory(cut);
            if (archive) {
                for (const zip::Entry& entry : archive->entries()) {
                    (void)archive->read(entry);
                }
            }
        }
    }
}

// Halving compressed_size on a copy of the entry leaves the decompressor short of input before the
// stream ends, and read must return nothing rather than partial output.
TEST(ZipArchive, TruncatedCompressedStreamIsAnError) {
    for (uint16_t method : {8, 93}) {
        auto data = noise(50000, 3);
        auto bytes = write_zip({{"x", data, method}});
        auto archive = Archive::open_memory(bytes);
        ASSERT_NE(archive, nullptr);
        zip::Entry shortened = archive->entries()[0];
        shortened.compressed_size /= 2;
        EXPECT_FALSE(archive->read(shortened).has_value()) << method;
    }
}

// An offset 10 bytes before the end leaves no room for a local header. UINT64_MAX - 5 would wrap
// if a header size were added to it.
TEST(ZipArchive, SizesAndOffsetsOutsideTheArchiveAreRefused) {
    auto bytes = write_zip({{"x", noise(100, 2), 0}});
    auto archive = Archive::open_memory(bytes);
    ASSERT_NE(archive, nullptr);
    zip::Entry entry = archive->entries()[0];

    zip::Entry far = entry;
    far.local_header_offset = bytes.size() - 10;
    EXPECT_FALSE(archive->read(far).has_value());
    far.local_header_offset = UINT64_MAX - 5;
    EXPECT_FALSE(archive->read(far).has_value());

    zip::Entry huge = entry;
    huge.compressed_size = huge.uncompressed_size = UINT64_MAX;
    EXPECT_FALSE(archive->read(huge, UINT64_MAX).has_value());
    // The real entry holds 100 bytes, so a cap of 99 must refuse it even though the data is
    // intact.
    EXPECT_FALSE(archive->read(entry, 99).has_value()) << "larger than the caller's cap";

    zip::Entry encrypted = entry;
    // Bit 0 of the zip general purpose flags marks an encrypted entry, and read refuses it.
    encrypted.flags = 1;
    EXPECT_FALSE(archive->read(encrypted).has_value());
}

// Without a comment, the end record is the last 22 bytes, and offsets 8 and 10 hold the entry
// counts for this disk and in total. Setting their low bytes to 0xFE turns a count of 1 into 254,
// more than the directory holds, and open must refuse it.
TEST(ZipArchive, DirectoryCountLargerThanTheDirectoryIsRefused) {
    auto bytes = write_zip({{"x", bytes_of("1")}});
    size_t eocd = bytes.size() - 22;
    bytes[eocd + 10] = bytes[eocd + 8] = 0xFE;
    EXPECT_EQ(Archive::open_memory(bytes), nullptr);
}

// With a sink that always returns true, the chunks concatenate to the exact data and extract_to
// returns true. With a sink that refuses on its second call, extract_to returns false and makes no
// third call. The entry must yield at least two chunks for calls to reach 2.
TEST(ZipArchive, StreamingStopsWhenTheSinkSaysSo) {
    auto data = noise(200 * 1024, 4);
    auto bytes = write_zip({{"x", data, 8}});
    auto archive = Archive::open_memory(bytes);
    ASSERT_NE(archive, nullptr);
    std::vector<uint8_t> received;
    EXPECT_TRUE(archive->extract_to(archive->entries()[0], [&](std::span<const uint8_t> chunk) {
        received.insert(received.end(), chunk.begin(), chunk.end());
        return true;
    }));
    EXPECT_EQ(received, data);
    int calls = 0;
    EXPECT_FALSE(archive->extract_to(archive->entries()[0], [&](std::span<const uint8_t>) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

// A forged uncompressed size must cost no more memory than the compressed data can yield;
// an honest entry that expands far beyond the first buffer still reads back whole.
TEST(HostileZipArchive, DeclaredSizesAreNotAllocatedUpFront) {
    for (uint16_t method : {8, 93}) {
        const std::vector<uint8_t> zeros(8 << 20, 0);
        auto bytes = write_zip({{"small", bytes_of("tiny"), method}, {"zeros", zeros, method}});
        auto archive = Archive::open_memory(bytes);
        ASSERT_NE(archive, nullptr);
        zip::Entry forged = archive->entries()[0];
        forged.uncompressed_size = Archive::default_max_size;
        // Resetting right before the read makes the bound below measure only that call, not the
        // writing or opening.
        tivra::testing::reset_largest_allocation();
        EXPECT_FALSE(archive->read(forged).has_value()) << method;
        EXPECT_LT(tivra::testing::largest_allocation(), size_t(1) << 20) << method;

        std::optional<std::vector<uint8_t>> expanded = archive->read("zeros");
        ASSERT_TRUE(expanded.has_value()) << method;
        EXPECT_TRUE(*expanded == zeros) << method;
    }
}

// Accepted names are joined to the root with backslashes taken as separators and "." components
// dropped, and a trailing slash yields the directory path itself. Empty names, absolute paths with
// either separator, a drive letter, "." alone and any ".." are refused, even "dir\\..\\a.png",
// which would stay inside the root.
TEST(ZipEntryPath, NamesNeverLeaveTheRoot) {
    const std::filesystem::path root = "/packs/pack";
    struct Case {
        const char* name;
        const char* expected; // nullptr: refused
    } cases[] = {
        {"a.png", "/packs/pack/a.png"},
        {"dir/sub/a.png", "/packs/pack/dir/sub/a.png"},
        {"dir\\a.png", "/packs/pack/dir/a.png"},
        {"./a.png", "/packs/pack/a.png"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"\\windows", nullptr},
        {"../a.png", nullptr},
        {"dir/../../a.png", nullptr},
        {"dir\\..\\a.png", nullptr},
        {"C:/a.png", nullptr},
        {"dir/", "/packs/pack/dir"},
        {".", nullptr},
    };
    for (const Case& c : cases) {
        auto resolved = zip::resolve_entry_path(root, c.name);
        if (c.expected == nullptr) {
            EXPECT_FALSE(resolved.has_value()) << c.name;
        } else {
            ASSERT_TRUE(resolved.has_value()) << c.name;
            EXPECT_EQ(*resolved, std::filesystem::path(c.expected)) << c.name;
        }
    }
}
