// The mod tool's builder on the linked fixture mod: what it records from the ELF and
// the description, and what it refuses.
#include "mod_builder.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using testing::HasSubstr;

// Reads the whole linked fixture, whose path FIXTURE_ELF the build supplies, and hands the bytes
// to the ElfFile constructor.
modtool::ElfFile fixture_elf() {
    std::ifstream in(FIXTURE_ELF, std::ios::binary);
    return modtool::ElfFile({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// The hook gives vrom as the string "0x1000" and the replacement gives it as the number 4096; both
// are the same address, which the first test checks as 0x1000. The callback on "fib" names the
// event "tick", which dependency_events leaves out.
constexpr const char* base_description = R"({
    "imports": [{"name": "host_import_add", "dependency": "fixture_base"}],
    "events": ["fixture_event"],
    "exports": ["int_mix", "fib"],
    "dependency_events": [{"name": "frame", "dependency": "other_mod"}],
    "callbacks": [{"function": "double_it", "dependency": "other_mod", "event": "frame"},
                  {"function": "fib", "dependency": "other_mod", "event": "tick"}],
    "hooks": [{"function": "classify", "vrom": "0x1000", "vram": "0x80001200", "return": true}],
    "replacements": [{"function": "apply", "vrom": 4096, "vram": "0x80001400", "force": true}]
})";

// Returns the message of the std::runtime_error that parsing or building throws, or an empty
// string when both succeed, which makes any HasSubstr expectation fail.
std::string build_error(const std::string& description) {
    try {
        modtool::build_mod(fixture_elf(), modtool::parse_mod_description(description));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(ModBuilder, RecordsTheDescriptionAndReadsBack) {
    modtool::BuiltMod mod = modtool::build_mod(fixture_elf(), modtool::parse_mod_description(base_description));
    // Writes the context to a symbol file and reads it back against the same binary and base
    // sections, so the checks below cover the round trip and not only the builder's output.
    std::vector<uint8_t> symbols = N64Tivra::write_symbol_file(mod.context);
    N64Tivra::SymbolContext ctx;
    ASSERT_EQ(N64Tivra::read_symbol_file(symbols, mod.binary, mod.base_sections, ctx), N64Tivra::SymbolFileResult::Ok);

    EXPECT_EQ(ctx.sections.size(), mod.context.sections.size());
    EXPECT_EQ(ctx.functions.size(), mod.context.functions.size());
    // No "dependencies" key is given; both names come from the import and the dependency events.
    EXPECT_EQ(ctx.dependencies, (std::vector<std::string>{"fixture_base", "other_mod"}));
    ASSERT_EQ(ctx.import_symbols.size(), 1u);
    EXPECT_EQ(ctx.import_symbols[0].name, "host_import_add");
    ASSERT_EQ(ctx.event_symbols.size(), 1u);
    EXPECT_EQ(ctx.event_symbols[0].name, "fixture_event");
    ASSERT_EQ(ctx.exported_funcs.size(), 2u);
    EXPECT_EQ(ctx.functions[ctx.exported_funcs[1]].name, "fib");
    EXPECT_EQ(ctx.dependency_events.size(), 2u); // "frame" and "tick" of other_mod
    ASSERT_EQ(ctx.callbacks.size(), 2u);
    // The "tick" callback adds a second dependency event of other_mod after "frame", so it points
    // at index 1.
    EXPECT_EQ(ctx.callbacks[1].dependency_event_index, 1u);
    ASSERT_EQ(ctx.hooks.size(), 1u);
    EXPECT_EQ(ctx.hooks[0].original_vram, 0x80001200u);
    // Set by "return": true on the hook.
    EXPECT_EQ(ctx.hooks[0].flags, 1u);
    ASSERT_EQ(ctx.replacements.size(), 1u);
    EXPECT_EQ(ctx.replacements[0].original_section_vrom, 0x1000u);

    // Calls to the import and the event are relocated to them.
    bool import_reloc = false, event_reloc = false, local_reloc = false;
    for (const N64Tivra::RelocInfo& r : ctx.sections[0].relocs) {
        import_reloc |= r.target_section == N64Tivra::section_import && r.type == 4;
        event_reloc |= r.target_section == N64Tivra::section_event && r.type == 4;
        local_reloc |= r.target_section == 1 && (r.type == 5 || r.type == 6); // the jump table in .rodata
    }
    EXPECT_TRUE(import_reloc && event_reloc && local_reloc);
    // The binary keeps the sections' distances, so one offset maps addresses to it.
    EXPECT_EQ(ctx.sections[1].ram_addr - ctx.sections[0].ram_addr, ctx.sections[1].rom_addr - ctx.sections[0].rom_addr);
}

TEST(ModBuilder, RefusesWhatItCannotRepresent) {
    // Without an "imports" entry the call to host_import_add has no target, so the builder reports
    // the symbol as lying in no section.
    EXPECT_THAT(build_error(R"({"events": ["fixture_event"]})"), HasSubstr("(host_import_add), which lies in no section"));
    EXPECT_THAT(build_error(R"({"imports": [{"name": "host_import_add", "dependency": "d"}], "events": ["fixture_event"],
                               "exports": ["missing"]})"),
                HasSubstr("no function named missing"));
    // The missing "dependency" fails during parsing, before build_mod runs.
    EXPECT_THAT(build_error(R"({"imports": [{"name": "host_import_add"}]})"), HasSubstr("imports[0] needs \"dependency\""));
    // "0x1g" is not valid hex, so the address reader rejects it, and the message names both the
    // entry and the field.
    EXPECT_THAT(build_error(R"({"hooks": [{"function": "fib", "vrom": "0x1g", "vram": 1}]})"),
                HasSubstr("hooks[0]: \"vrom\" must be a 32-bit address"));
    EXPECT_THAT(build_error("[1, 2]"), HasSubstr("not a JSON object"));
    // The four bytes of ELF magic alone are not a usable ELF file, so the constructor throws.
    EXPECT_THROW(modtool::ElfFile(std::vector<uint8_t>{0x7F, 'E', 'L', 'F'}), std::runtime_error);
}

} // namespace
