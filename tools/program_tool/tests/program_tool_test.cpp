// tivra-program-tool on its test program: the records it builds from the ELF, the tables
// it generates, the translated functions run on an emulated memory, the image and its
// header, and the faults it reports.
#include "elf_file.hpp"
#include "fixture_program.hpp"
#include "image_header.hpp"
#include "program_builder.hpp"
#include "program_description.hpp"
#include "program_output.hpp"
#include "tivra_test/runtime_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

// The tests read the generated fixture_program() tables and the fixture ELF and compare table
// addresses with ELF symbols. They call translated functions through an emulated memory filled as
// the runtime's boot fills it. They also feed edited copies of the fixture description to the
// parser and builder and match each error message. fixture_scale_native serves the fixture's
// native: it sets r2 to the signed 32-bit r4 times three.
TIVRA_FUNC void fixture_scale_native(uint8_t*, tivra_context* ctx) {
    ctx->r2 = static_cast<gpr>(static_cast<int32_t>(ctx->r4) * 3);
}

namespace {

using testing::HasSubstr;

// These must match the fixture description's single code section.
constexpr uint32_t code_vram = 0x80400000;
constexpr uint32_t code_rom = 0x1000;

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loaded once and kept for the whole run, since every symbol lookup below reads it.
const modtool::ElfFile& fixture_elf() {
    static const modtool::ElfFile elf(read_file(FIXTURE_ELF));
    return elf;
}

std::string description_text() {
    const std::vector<uint8_t> bytes = read_file(FIXTURE_DESCRIPTION);
    return std::string(bytes.begin(), bytes.end());
}

// Returns the first symbol of that name; a missing name records a failure and gives 0, so the
// caller's own check fails too instead of the test stopping.
uint32_t symbol(const std::string& name) {
    for (const modtool::ElfSymbol& sym : fixture_elf().symbols()) {
        if (sym.name == name) {
            return sym.value;
        }
    }
    ADD_FAILURE() << "no symbol " << name;
    return 0;
}

const tivra::overlays::SectionTableEntry& code_section() { return fixture_program().sections.sections[0]; }

// Function table entries hold offsets from the section's link address, so the address is converted
// before comparing; null means no function starts there.
tivra_func_t* function_at(uint32_t address) {
    const tivra::overlays::SectionTableEntry& section = code_section();
    for (uint64_t i = 0; i < section.function_count; i++) {
        if (section.functions[i].offset == address - section.link_address) {
            return section.functions[i].native;
        }
    }
    return nullptr;
}

TEST(ProgramTables, SectionFunctionsAndEntry) {
    const tivra::TranslatedProgram& program = fixture_program();
    ASSERT_EQ(program.sections.count, 1u);
    EXPECT_EQ(code_section().rom_offset, code_rom);
    EXPECT_EQ(code_section().link_address, code_vram);
    EXPECT_EQ(program.entry_address, symbol("fixture_entry"));
    EXPECT_EQ(program.entry_routine, function_at(symbol("fixture_entry")));
    EXPECT_STREQ(program.header_name, "TOOL FIXTURE");
    for (const char* name : {"classify", "weight", "weighted_sum", "scaled", "call_middle", "twin"}) {
        EXPECT_NE(function_at(symbol(name)), nullptr) << name;
    }
    ASSERT_FALSE(program.functions.empty());
    // Every listed function must sit at the ELF address of its own name.
    for (const tivra::ProgramSymbol& function : program.functions) {
        EXPECT_EQ(function.address, symbol(function.name)) << function.name;
    }
    // The call into twin's middle made a function of its own there.
    EXPECT_NE(function_at(symbol("twin_tail")), nullptr);
    EXPECT_NE(function_at(symbol("twin_tail")), function_at(symbol("twin")));
}

// True when any relocation of the code section has this kind, target section and target offset.
bool has_reloc(uint32_t kind, uint16_t section, uint32_t target) {
    const tivra::overlays::SectionTableEntry& code = code_section();
    return std::any_of(code.relocations, code.relocations + code.relocation_count,
                       [&](const tivra::overlays::RelocEntry& r) {
                           return r.kind == kind && r.target_section == section && r.target_offset == target;
                       });
}

TEST(ProgramTables, RelocationsOfCallsNativesAndData) {
    EXPECT_TRUE(has_reloc(4, 0, symbol("weight") - code_vram));  // a call between functions
    EXPECT_TRUE(has_reloc(4, 0xFFFE, 0x8F200000));                // a call of the native
    EXPECT_TRUE(has_reloc(5, 0, symbol("weights") - code_vram));  // the table's address, high half
    EXPECT_TRUE(has_reloc(6, 0, symbol("weights") - code_vram));  // and low half
    const tivra::overlays::SectionTableEntry& code = code_section();
    // Offset order must hold, since collect_relocations sorts each list by offset.
    EXPECT_TRUE(std::is_sorted(code.relocations, code.relocations + code.relocation_count,
                               [](const auto& a, const auto& b) { return a.offset < b.offset; }));
}

// The image's code section placed in an emulated memory, as the runtime's boot does.
class TranslatedFixture : public ::testing::Test {
protected:
    tivra_test::EmulatedMemory memory;
    tivra_context ctx{};

    void SetUp() override {
        ASSERT_NE(memory.rdram(), nullptr);
        const std::vector<uint8_t> image = read_file(fixture_program().images[0].path);
        // Each big-endian image word is assembled and stored as a host word at the sign-extended
        // address's memory offset, the layout memory_hash assumes.
        for (uint32_t i = 0; i < code_section().code_size; i += 4) {
            uint32_t word = 0;
            for (uint32_t b = 0; b < 4; b++) {
                word = word << 8 | image[code_rom + i + b];
            }
            std::memcpy(memory.rdram() + TIVRA_OFFSET(int64_t(int32_t(code_vram + i))), &word, 4);
        }
    }

    int32_t call(const char* name, int32_t a0, int32_t a1 = 0) {
        tivra_func_t* function = function_at(symbol(name));
        EXPECT_NE(function, nullptr) << name;
        ctx.r4 = static_cast<gpr>(a0);
        ctx.r5 = static_cast<gpr>(a1);
        // The stack pointer gets a sign-extended address so functions have stack room; r4 and r5
        // carry the arguments and r2 the result.
        ctx.r29 = static_cast<gpr>(int64_t(int32_t(0x80700000u)));
        function(memory.rdram(), &ctx);
        return static_cast<int32_t>(ctx.r2);
    }
};

// Mirrors the fixture's classify so results can be checked directly; x outside 0..6 gives -1.
int32_t expected_class(int32_t x, int32_t y) {
    switch (x) {
    case 0: return y * 3 + 1;
    case 1: return y ^ 0x55;
    case 2: return y - 37;
    case 3: return y * 16 + 41;
    case 4: return y * y;
    case 5: return 61 - y;
    case 6: return (y >> 1) | 0x100;
    default: return -1;
    }
}

TEST_F(TranslatedFixture, FunctionsComputeWhatTheSourceSays) {
    // Running from -3 to 8 reaches the default case on both sides as well as every listed case.
    for (int32_t x = -3; x < 9; x++) {
        EXPECT_EQ(call("classify", x, 29), expected_class(x, 29)) << x;
    }
    const int weights[8] = {3, 1, 4, 1, 5, 9, 2, 6};
    int sum = 0;
    // The expected sum pairs weight i % 8 with the class of (i % 8, i), so each i with i % 8 == 7
    // adds 6 × -1.
    for (int i = 0; i < 20; i++) {
        sum += weights[i % 8] * expected_class(i % 8, i);
    }
    EXPECT_EQ(call("weighted_sum", 20), sum);
    EXPECT_EQ(call("scaled", 7), 22);
    EXPECT_EQ(call("twin", 5), 1006);
    EXPECT_EQ(call("call_middle", 5), 6 * 2 + 1006);
}

TEST_F(TranslatedFixture, HashesCoverTheRangeAsItLiesInMemory) {
    ASSERT_EQ(fixture_program().hashes.size(), 1u);
    const tivra::ProgramHash& hash = fixture_program().hashes[0];
    EXPECT_EQ(hash.address, symbol("weights"));
    EXPECT_EQ(hash.size, 32u);
    // Hashing the bytes as they lie in rdram must give the tool's hash, so memory_hash's byte swap
    // matches the layout SetUp builds.
    EXPECT_EQ(hash.hash, XXH3_64bits(memory.rdram() + TIVRA_OFFSET(int64_t(int32_t(hash.address))), 32));
}

TEST(ProgramImage, HeaderFieldsDigestAndVariant) {
    const std::vector<uint8_t> image = read_file(fixture_program().images[0].path);
    const std::vector<uint8_t> variant = read_file(fixture_program().images[1].path);
    ASSERT_EQ(image.size(), 0x200000u);
    auto be32 = [&](uint32_t at) {
        return uint32_t{image[at]} << 24 | uint32_t{image[at + 1]} << 16 | uint32_t{image[at + 2]} << 8 | image[at + 3];
    };
    EXPECT_EQ(be32(0x00), 0x80371240u);
    EXPECT_EQ(be32(0x08), symbol("fixture_entry"));
    // The 20-byte name field is padded with spaces.
    EXPECT_EQ(std::string(image.begin() + 0x20, image.begin() + 0x34), "TOOL FIXTURE        ");
    EXPECT_EQ(std::string(image.begin() + 0x3B, image.begin() + 0x40), std::string("NTFP\x03"));
    // The two checksum words in the header must equal what boot_checksum computes over the written
    // image.
    const auto [crc1, crc2] = programtool::boot_checksum(image);
    EXPECT_EQ(be32(0x10), crc1);
    EXPECT_EQ(be32(0x14), crc2);
    EXPECT_EQ(fixture_program().images[0].digest, XXH3_64bits(image.data(), image.size()));
    EXPECT_EQ(fixture_program().images[1].digest, XXH3_64bits(variant.data(), variant.size()));

    // The variant differs in its one overridden byte.
    ASSERT_EQ(variant.size(), image.size());
    for (size_t i = 0; i < image.size(); i++) {
        // Only offset 0x34 differs, set to 7 by the fixture description's byte override.
        ASSERT_EQ(variant[i], i == 0x34 ? 7 : image[i]) << i;
    }
}

// Worked by hand from the boot code's checksum rules: with all words zero every sum but
// one keeps the seed; a single 1 in the first word changes the first steps.
TEST(ProgramImage, BootChecksumOfKnownImages) {
    constexpr uint32_t seed = programtool::checksum_seed;
    std::vector<uint8_t> image(programtool::checksum_start + programtool::checksum_length, 0);
    EXPECT_EQ(programtool::boot_checksum(image), std::make_pair(seed, seed * 0x40001u));
    image[programtool::checksum_start + 3] = 1;
    const uint32_t t5 = seed + 2;
    const uint32_t t1 = seed + (t5 ^ 1) + t5 * 0x3FFFFu;
    EXPECT_EQ(programtool::boot_checksum(image), std::make_pair((seed + 1) ^ seed ^ (seed ^ 1), t5 ^ (seed ^ 2) ^ t1));
    // One byte short of the checksummed area makes boot_checksum throw.
    image.pop_back();
    EXPECT_THROW(programtool::boot_checksum(image), std::runtime_error);
}

// Empty when parsing and building both succeed, otherwise the first error's message; building is
// needed because several faults only show against the ELF.
std::string build_error(const std::string& description) {
    try {
        programtool::build_program(fixture_elf(), programtool::parse_program_description(description));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// Replaces only the first occurrence; a missing pattern records a failure.
std::string with(const std::string& from, const std::string& to) {
    std::string text = description_text();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(ProgramFaults, DescriptionsAndProgramsTheToolRefuses) {
    // Each case edits one thing in the working description. A max_size of 0x40 is too small for
    // the ELF's contents, and moving native_base to 0x8F300000 puts host_scale away from where the
    // ELF was linked.
    const struct {
        std::string description;
        const char* error;
    } cases[] = {
        {"[]", "must be a JSON object"},
        {"{", "not JSON"},
        {with("\"name\": \"fixture\",", ""), "needs \"name\""},
        {with("\"name\": \"fixture\"", "\"name\": \"two words\""), "C identifier"},
        {with("\"TOOL FIXTURE\"", "\"A NAME LONGER THAN TWENTY\""), "at most 20"},
        {with("\"cartridge_id\": \"TF\"", "\"cartridge_id\": \"T\""), "two characters"},
        {with("\"max_size\": \"0x10000\"", "\"max_size\": \"0x300000\""), "does not fit in the image"},
        {with("\"max_size\": \"0x10000\"", "\"max_size\": \"0x40\""), "lies in no code section"},
        {with("\"entry\": \"fixture_entry\"", "\"entry\": \"nowhere\""), "entry symbol nowhere"},
        {with("\"native_base\": \"0x8F200000\"", "\"native_base\": \"0x8F300000\""), "not at its native address"},
        {with("\"symbol\": \"weights\"", "\"symbol\": \"nothing\""), "nothing is not defined"},
        {with("{\"0x34\": 7}", "{\"0x300000\": 7}"), "outside the image"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(build_error(c.description), HasSubstr(c.error)) << c.description;
    }
    // The unedited description must build, so each failure above comes from its edit alone.
    EXPECT_EQ(build_error(description_text()), "");
}

TEST(ProgramFaults, LinkerSymbolsPlaceTheNatives) {
    const programtool::ProgramDescription d = programtool::parse_program_description(
        with("\"natives\": {\"host_scale\": \"fixture_scale_native\"}",
             "\"natives\": {\"b\": \"native_b\", \"a\": \"native_a\"}"));
    // b is listed first but comes out second, because of the key order.
    EXPECT_THAT(programtool::linker_symbols(d), HasSubstr("a = 0x8F200000;\nb = 0x8F200004;\n"));

    // A fixed address, and the names after it following on from there.
    const programtool::ProgramDescription fixed = programtool::parse_program_description(
        with("\"natives\": {\"host_scale\": \"fixture_scale_native\"}",
             "\"natives\": {\"a\": \"native_a\", \"b\": {\"native\": \"native_b\", \"address\": \"0x8F000060\"}, "
             "\"c\": \"native_c\"}"));
    EXPECT_THAT(programtool::linker_symbols(fixed),
                HasSubstr("a = 0x8F200000;\nb = 0x8F000060;\nc = 0x8F000064;\n"));
    // A fixed native at native_base collides with host_scale, which is chained from there.
    EXPECT_THAT(build_error(with("\"natives\": {\"host_scale\": \"fixture_scale_native\"}",
                                 "\"natives\": {\"host_scale\": \"fixture_scale_native\", "
                                 "\"z\": {\"native\": \"n\", \"address\": \"0x8F200000\"}}")),
                HasSubstr("two natives share an address"));
}

} // namespace
