// The mod symbol file: malformed files with their exact messages, bounds on forged
// counts, and a byte-exact round trip through the writer and the reader.
#include <N64Tivra/symbol_file.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace N64Tivra;

// Lays out a symbol file field by field, so tests can forge any count or record.
struct RawFile {
    // Words are written in member order (flags, vrom, vram, size, bss, then the two counts); a set
    // func_count or reloc_count replaces the real size, so the header can claim more records than
    // follow.
    struct Section {
        uint32_t flags = 0, vrom = 0, vram = 0x80000000, size = 0x100, bss = 0;
        // Each pair is {file offset, size}, read relative to the section's vrom.
        std::vector<std::array<uint32_t, 2>> funcs;
        // Each four-word record ends with the target-section word; its top bit marks a local
        // section index, other values are special sections or a vrom looked up in the base map.
        std::vector<std::array<uint32_t, 4>> relocs;
        std::optional<uint32_t> func_count, reloc_count;
    };
    // The header test expects a version of 2 to be rejected with BadVersion.
    uint32_t version = 1;
    std::string strings;
    // When set, it replaces only the declared string size, while the padded bytes are still
    // written, so the two can disagree.
    std::optional<uint32_t> string_size;
    std::vector<Section> sections;
    // Name fields are {start, size} into the string data; deps carry them in words 1 and 2,
    // imports and dep_events in words 0 and 1 followed by the dependency index.
    std::vector<std::array<uint32_t, 3>> deps, imports, dep_events;
    std::vector<std::array<uint32_t, 4>> replacements;
    std::vector<std::array<uint32_t, 3>> exports;
    std::vector<std::array<uint32_t, 2>> callbacks, events;
    std::vector<std::array<uint32_t, 4>> hooks;
    // Indexed in the order of natural below: 1 is deps, 4 replacements, 8 hooks.
    std::array<std::optional<uint32_t>, 9> counts; // header count overrides

    // Layout is magic, version, nine counts, string size, padded strings, each section header with
    // its funcs and relocs, then the remaining blocks in count order, every word little-endian.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(symbol_file_magic, symbol_file_magic + 8);
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; i++) {
                out.push_back(uint8_t(v >> (8 * i)));
            }
        };
        u32(version);
        std::string padded = strings;
        // Strings are padded with NULs to a multiple of 4; "abcdef" becomes 8 bytes.
        while (padded.size() % 4) {
            padded.push_back('\0');
        }
        const size_t natural[9] = {sections.size(), deps.size(), imports.size(), dep_events.size(), replacements.size(),
                                   exports.size(), callbacks.size(), events.size(), hooks.size()};
        for (int i = 0; i < 9; i++) {
            u32(counts[i].value_or(uint32_t(natural[i])));
        }
        u32(string_size.value_or(uint32_t(padded.size())));
        out.insert(out.end(), padded.begin(), padded.end());
        for (const Section& s : sections) {
            for (uint32_t v : {s.flags, s.vrom, s.vram, s.size, s.bss, s.func_count.value_or(uint32_t(s.funcs.size())),
                               s.reloc_count.value_or(uint32_t(s.relocs.size()))}) {
                u32(v);
            }
            for (const auto& f : s.funcs) {
                u32(f[0]), u32(f[1]);
            }
            for (const auto& r : s.relocs) {
                u32(r[0]), u32(r[1]), u32(r[2]), u32(r[3]);
            }
        }
        auto records = [&](const auto& list) {
            for (const auto& record : list) {
                for (uint32_t v : record) {
                    u32(v);
                }
            }
        };
        records(deps), records(imports), records(dep_events), records(replacements), records(exports);
        records(callbacks), records(events), records(hooks);
        return out;
    }
};

struct ReadOutcome {
    SymbolFileResult result;
    std::string output;
    SymbolContext context;
};

// Stdout is flushed before it is collected so buffered prints land in output; the default base map
// sends vrom 0x1000 to reference section 3.
ReadOutcome read(const std::vector<uint8_t>& file, const std::vector<uint8_t>& binary = std::vector<uint8_t>(0x400),
                 const BaseSectionMap& base = {{0x1000, 3}}) {
    ReadOutcome outcome;
    testing::internal::CaptureStdout();
    outcome.result = read_symbol_file(file, binary, base, outcome.context);
    std::fflush(stdout);
    outcome.output = testing::internal::GetCapturedStdout();
    return outcome;
}

// Function 0 spans offsets 0 to 8 and function 1 starts at 8, so its vram is 0x80000008.
RawFile one_section() {
    RawFile raw;
    raw.sections.push_back({});
    raw.sections[0].funcs = {{0, 8}, {8, 16}};
    return raw;
}

TEST(SymbolFile, HeaderChecks) {
    // Twelve bytes hold just the magic and version; the reader needs more before it can succeed.
    std::vector<uint8_t> twelve = RawFile{}.bytes();
    twelve.resize(12);
    EXPECT_EQ(read(twelve).result, SymbolFileResult::ParseFailed);
    // Byte 8 is the low byte of the little-endian version word.
    twelve[8] = 2;
    EXPECT_EQ(read(twelve).result, SymbolFileResult::BadVersion);
    twelve.resize(11);
    // With one byte short of magic plus version, the test expects BadMagic even though the magic
    // bytes are intact.
    EXPECT_EQ(read(twelve).result, SymbolFileResult::BadMagic);
    std::vector<uint8_t> wrong_magic = RawFile{}.bytes();
    wrong_magic[0] = 'X';
    EXPECT_EQ(read(wrong_magic).result, SymbolFileResult::BadMagic);
    ReadOutcome empty = read(RawFile{}.bytes());
    EXPECT_EQ(empty.result, SymbolFileResult::Ok);
    EXPECT_EQ(empty.output, "");
}

TEST(SymbolFile, MalformedFilesPrintTheirMessage) {
    struct Case {
        const char* name;
        RawFile raw;
        std::string message;
    };
    std::vector<Case> cases;
    // Each case starts from one_section so that only the mutation makes the file malformed.
    auto add = [&](const char* name, std::string message, auto mutate) {
        RawFile raw = one_section();
        mutate(raw);
        cases.push_back({name, raw, std::move(message)});
    };
    add("string size", "String data size of 6 is not a multiple of 4\n", [](RawFile& r) {
        r.strings = "abcdef";
        r.string_size = 6;
    });
    add("fixed only", "Fixed address sections that aren't globally loaded aren't currently supported\n",
        [](RawFile& r) { r.sections[0].flags = 1; });
    add("global only", "A globally loaded section must have a fixed address\n",
        [](RawFile& r) { r.sections[0].flags = 2; });
    // The echoed count is the header's claim, not the two functions actually written.
    add("func count", "Failed to read funcs (count: 1000)\n", [](RawFile& r) { r.sections[0].func_count = 1000; });
    add("reloc count", "Failed to read relocs (count: 7)\n", [](RawFile& r) { r.sections[0].reloc_count = 7; });
    // Offset 10 with vrom 0 gives an unaligned start; only function 1 is bad, so the index in the
    // message is 1.
    add("func offset", "Function 1 in section 0 file offset is not a multiple of 4\n",
        [](RawFile& r) { r.sections[0].funcs[1][0] = 10; });
    add("func size", "Function 0 in section 0 size is not a multiple of 4\n",
        [](RawFile& r) { r.sections[0].funcs[0][1] = 6; });
    // Vrom 0x2000 is absent from the base map, which holds only 0x1000.
    add("base vrom", "Reloc 0 in section 0 has a target section vrom (00002000) that doesn't match any original section\n",
        [](RawFile& r) { r.sections[0].relocs = {{0, 4, 0, 0x2000}}; });
    // 0x80000000 names local section 0 and passes; 0x80000005 names section 5 of a file with one.
    add("local section", "Reloc 1 in section 0 references local section 5, but only 1 exist\n", [](RawFile& r) {
        r.sections[0].relocs = {{0, 5, 0, 0x80000000}, {4, 6, 0, 0x80000005}};
    });
    add("deps short", "Failed to read dependencies (count: 3)\n", [](RawFile& r) { r.counts[1] = 3; });
    // In 32-bit arithmetic 4 + 0xFFFFFFFE wraps to 2, below the size of 8, so this case expects
    // the range check to see through the wrap.
    add("dep name", "Dependency 0 has a name start of 4 and size of 4294967294, which extend beyond the string data's total size of 8\n",
        [](RawFile& r) {
            r.strings = "modamodb";
            r.deps = {{0, 4, 0xFFFFFFFE}};
        });
    add("import name", "Import 0 has a name start of 6 and size of 4, which extend beyond the string data's total size of 8\n",
        [](RawFile& r) {
            r.strings = "modafunc";
            r.deps = {{0, 0, 4}};
            r.imports = {{6, 4, 0}};
        });
    add("import dep", "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n", [](RawFile& r) {
        r.strings = "modafunc";
        r.deps = {{0, 0, 4}};
        r.imports = {{4, 4, 1}};
    });
    // Two identical dependency records collapse into one, so index 1 is still out of range.
    add("repeated dep", "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n", [](RawFile& r) {
        r.strings = "modafunc";
        r.deps = {{0, 0, 4}, {0, 0, 4}}; // one distinct dependency
        r.imports = {{4, 4, 1}};
    });
    add("dep event dep", "Dependency event 0 belongs to dependency 2, but only 1 dependencies were specified\n",
        [](RawFile& r) {
            r.strings = "modaevnt";
            r.deps = {{0, 0, 4}};
            r.dep_events = {{4, 4, 2}};
        });
    add("export func", "Export 0 has a function index of 2, but the symbol file only has 2 functions\n",
        [](RawFile& r) {
            r.strings = "name";
            r.exports = {{2, 0, 4}};
        });
    // The message quotes both names, taken from "first" and "secnd" in the string data.
    add("export twice", "Function 1 is exported twice (first and secnd)\n", [](RawFile& r) {
        r.strings = "firstsecnd";
        r.exports = {{1, 0, 5}, {1, 5, 5}};
    });
    // An empty first name prints as nothing before " and ".
    add("export twice, first name empty", "Function 0 is exported twice ( and name)\n", [](RawFile& r) {
        r.strings = "name";
        r.exports = {{0, 0, 0}, {0, 0, 4}};
    });
    // The duplicated event is stored once, so event index 1 does not exist.
    add("callback event", "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n",
        [](RawFile& r) {
            r.strings = "modaevnt";
            r.deps = {{0, 0, 4}};
            r.dep_events = {{4, 4, 0}, {4, 4, 0}}; // the same event twice is stored once
            r.callbacks = {{1, 0}};
        });
    add("callback func", "Callback 0 uses function 9, but only 2 functions were specified\n", [](RawFile& r) {
        r.strings = "modaevnt";
        r.deps = {{0, 0, 4}};
        r.dep_events = {{4, 4, 0}};
        r.callbacks = {{0, 9}};
    });
    add("event name", "Event 0 has a name start of 0 and size of 9, which extend beyond the string data's total size of 8\n",
        [](RawFile& r) {
            r.strings = "evntevnt";
            r.events = {{0, 9}};
        });
    // Only one hook record follows a header count of 2.
    add("hooks short", "Failed to read hooks (count: 2)\n", [](RawFile& r) {
        r.hooks = {{0, 0x1000, 0x80000400, 0}};
        r.counts[8] = 2;
    });
    // Each failure must also leave the context without functions or sections.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOutcome outcome = read(c.raw.bytes());
        EXPECT_EQ(outcome.result, SymbolFileResult::ParseFailed);
        EXPECT_EQ(outcome.output, c.message);
        EXPECT_TRUE(outcome.context.functions.empty());
        EXPECT_TRUE(outcome.context.sections.empty());
    }
}

TEST(SymbolFile, SilentStructuralFailures) {
    // A single byte past the last block fails without any message.
    std::vector<uint8_t> trailing = one_section().bytes();
    trailing.push_back(0);
    ReadOutcome extra = read(trailing);
    EXPECT_EQ(extra.result, SymbolFileResult::ParseFailed);
    EXPECT_EQ(extra.output, "");

    RawFile short_strings;
    // A declared string size of 64 with no string bytes after it fails silently.
    short_strings.string_size = 64;
    EXPECT_EQ(read(short_strings.bytes()).output, "");
    EXPECT_EQ(read(short_strings.bytes()).result, SymbolFileResult::ParseFailed);

    // Forged counts far beyond the file fail without allocating for them.
    RawFile forged;
    // Every count at its maximum must fail before any block is allocated for it.
    forged.counts = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                     0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(read(forged.bytes()).result, SymbolFileResult::ParseFailed);
    RawFile forged_tail;
    // At 16 bytes per replacement this count would need 2^34 bytes, yet the reader must still fail
    // with its usual message.
    forged_tail.counts[4] = 0x40000000; // replacements
    EXPECT_EQ(read(forged_tail.bytes()).output, "Failed to read replacements (count: 1073741824)\n");
}

TEST(SymbolFile, AcceptedEdgesAndCodeRange) {
    RawFile padded = one_section();
    padded.strings = "abcdef";
    // Six bytes are declared, eight written; the test shows the difference is tolerated.
    padded.string_size = 8; // the padding bytes are not checked
    padded.sections[0].vrom = 2;
    // The alignment check uses vrom + offset, so 2 + 2 = 4 passes.
    padded.sections[0].funcs = {{2, 4}}; // vrom + offset is aligned
    EXPECT_EQ(read(padded.bytes()).result, SymbolFileResult::Ok);

    RawFile exact = one_section();
    // vrom 0x3F0 plus 16 bytes ends exactly at the 0x400-byte binary.
    exact.sections[0].vrom = 0x3F0;
    exact.sections[0].funcs = {{0, 16}};
    std::vector<uint8_t> binary(0x400);
    binary[0x3F0] = 0x27;
    ReadOutcome ok = read(exact.bytes(), binary);
    ASSERT_EQ(ok.result, SymbolFileResult::Ok);
    EXPECT_EQ(ok.context.functions[0].words.size(), 4u);
    EXPECT_EQ(ok.context.functions[0].words[0], 0x27u); // kept in file byte order
    EXPECT_EQ(ok.context.rom, binary);                    // the image jump tables are read from

    // Shrinking the binary by one byte cuts off the function's last byte.
    binary.resize(0x3FF);
    EXPECT_EQ(read(exact.bytes(), binary).result, SymbolFileResult::CodeOutOfRange);
    // With size 0xFFFFFFFC, vrom + size wraps past 32 bits; the read must still report
    // CodeOutOfRange and keep no functions.
    exact.sections[0].funcs = {{0, 0xFFFFFFFC}};
    ReadOutcome huge = read(exact.bytes(), binary);
    EXPECT_EQ(huge.result, SymbolFileResult::CodeOutOfRange);
    EXPECT_TRUE(huge.context.functions.empty());
}

TEST(SymbolFile, ReadsEveryBlockIntoTheContext) {
    RawFile raw = one_section();
    raw.strings = "modaimp1evt1expoownemodb";
    RawFile::Section fixed;
    // Flags 3 sets both bits: 1 for a fixed address, 2 for global loading.
    fixed.flags = 3;
    fixed.vrom = 0x40;
    fixed.vram = 0x80400000;
    fixed.size = 0x20;
    fixed.bss = 0x10;
    raw.sections.push_back(fixed);
    // Targets: 0xFFFFFFFE is an import, 0xFFFFFFFD an event, 0x80000001 local section 1, and
    // 0x1000 is base section 3 through the map. Type 0x105 keeps only its low byte, 5.
    raw.sections[0].relocs = {{0x4, 4, 0, 0xFFFFFFFE}, {0x8, 0x105, 1, 0xFFFFFFFD},
                              {0xC, 6, 0x30, 0x80000001}, {0x10, 2, 0x44, 0x1000}};
    // The third dependency repeats the first, so only moda and modb remain.
    raw.deps = {{0, 0, 4}, {0, 20, 4}, {0, 0, 4}};
    // "imp1" belongs to dependency 1, modb.
    raw.imports = {{4, 4, 1}};
    raw.dep_events = {{8, 4, 0}};
    raw.replacements = {{0, 0x1000, 0x80001000, 1}};
    // Function 1 is exported under "expo", bytes 12 to 16 of the strings.
    raw.exports = {{1, 12, 4}};
    raw.callbacks = {{0, 1}};
    raw.events = {{16, 4}};
    raw.hooks = {{0, 0x1000, 0x80001200, 1}};
    ReadOutcome outcome = read(raw.bytes());
    ASSERT_EQ(outcome.result, SymbolFileResult::Ok) << outcome.output;
    const SymbolContext& ctx = outcome.context;
    ASSERT_EQ(ctx.sections.size(), 2u);
    EXPECT_EQ(ctx.sections[1].name, "mod_section_1");
    EXPECT_TRUE(ctx.sections[1].fixed_address && ctx.sections[1].globally_loaded && ctx.sections[1].relocatable);
    EXPECT_EQ(ctx.sections[1].bss_size, 0x10u);
    ASSERT_EQ(ctx.functions.size(), 2u);
    EXPECT_EQ(ctx.functions[1].vram, 0x80000008u);
    EXPECT_EQ(ctx.functions[1].name, "expo");
    EXPECT_EQ(ctx.functions_by_vram.at(0x80000008), std::vector<size_t>{1});

    const auto& relocs = ctx.sections[0].relocs;
    ASSERT_EQ(relocs.size(), 4u);
    EXPECT_EQ(relocs[0].target_section, section_import);
    EXPECT_TRUE(relocs[0].reference);
    EXPECT_EQ(relocs[1].target_section, section_event);
    EXPECT_EQ(relocs[1].type, 5); // only the low byte of the type is kept
    EXPECT_EQ(relocs[1].symbol_index, 1u);
    EXPECT_EQ(relocs[2].target_section, 1);
    EXPECT_EQ(relocs[2].target_offset, 0x30u);
    EXPECT_FALSE(relocs[2].reference);
    EXPECT_EQ(relocs[3].target_section, 3);
    EXPECT_TRUE(relocs[3].reference);
    EXPECT_EQ(relocs[3].address, 0x80000010u);

    EXPECT_EQ(ctx.dependencies, (std::vector<std::string>{"moda", "modb"}));
    EXPECT_EQ(ctx.import_symbols.at(0).name, "imp1");
    EXPECT_EQ(ctx.dependency_imports_by_name.at(1).at("imp1"), 0u);
    EXPECT_EQ(ctx.dependency_events_by_name.at(0).at("evt1"), 0u);
    EXPECT_EQ(ctx.callbacks.at(0).function_index, 1u);
    EXPECT_EQ(ctx.event_symbols.at(0).name, "owne");
    EXPECT_EQ(ctx.symbols_by_name.at("owne").section_index, section_event);
    EXPECT_EQ(ctx.replacements.at(0).original_vram, 0x80001000u);
    EXPECT_EQ(ctx.hooks.at(0).flags, 1u);
}

// Distinct dependencies and local relocs only to section 0 keep the read lossless, so writing it
// back must reproduce every byte.
TEST(SymbolFile, WriterAndReaderRoundTripByteExact) {
    RawFile raw = one_section();
    raw.strings = "modaimp1evt1expoowne";
    raw.sections[0].relocs = {{0x4, 4, 0, 0xFFFFFFFE}, {0x8, 4, 0, 0xFFFFFFFD}, {0xC, 6, 0x30, 0x80000000},
                              {0x10, 2, 0x44, 0x1000}};
    raw.deps = {{0, 0, 4}};
    raw.imports = {{4, 4, 0}};
    raw.dep_events = {{8, 4, 0}};
    raw.replacements = {{0, 0x1000, 0x80001000, 1}};
    raw.exports = {{1, 12, 4}};
    raw.callbacks = {{0, 1}};
    raw.events = {{16, 4}};
    raw.hooks = {{0, 0x1000, 0x80001200, 0}};
    std::vector<uint8_t> original = raw.bytes();
    ReadOutcome outcome = read(original);
    ASSERT_EQ(outcome.result, SymbolFileResult::Ok) << outcome.output;
    SymbolContext& ctx = outcome.context;
    // The writer needs reference_sections[3].rom_addr to turn the section-3 reloc back into vrom
    // 0x1000, and section_functions to list section 0's functions.
    ctx.reference_sections.resize(4);
    ctx.reference_sections[3].rom_addr = 0x1000;
    ctx.section_functions = {{0, 1}};
    EXPECT_EQ(write_symbol_file(ctx), original);
}

TEST(SymbolFile, WriterRejectsAbsoluteRelocations) {
    SymbolContext ctx;
    ctx.sections.resize(1);
    // An absolute target must make the writer print an internal error and return no bytes.
    ctx.sections[0].relocs.push_back(RelocInfo{.target_section = section_absolute});
    testing::internal::CaptureStdout();
    std::vector<uint8_t> bytes = write_symbol_file(ctx);
    std::fflush(stdout);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Internal error: reloc 0 in section 0 references an absolute symbol and should have been relocated "
              "already. Please report this issue.\n");
}

} // namespace
