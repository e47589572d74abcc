// Reader of the mod symbol file. Every block is viewed through read_records, so a
// malformed file can never make the reader look past its end.
#include <N64Tivra/symbol_file.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace N64Tivra {

namespace {

// Builds the value byte by byte, lowest address first, so the result is the same on any host byte
// order and needs no alignment; bytes 01 02 03 04 give 0x04030201.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Field n (a 32-bit word) of record r of records of the given size.
uint32_t field(const uint8_t* records, size_t record_size, size_t r, size_t n) {
    // Callers only pass records from read_records, so r below that record count and n below
    // record_size / 4 stay inside the file.
    return le32(records + r * record_size + n * 4);
}

// Relocation target codes that mean an import or event index instead of a section. Both have bit
// 31 set, so parse_relocs must test them before its local-section case, which also keys on that
// bit.
constexpr uint32_t code_import = 0xFFFFFFFE;
constexpr uint32_t code_event = 0xFFFFFFFD;

// Ten counts in the order the 40-byte header stores them; parse fills them by offset, 0 through
// 36.
struct Header {
    uint32_t sections, dependencies, imports, dependency_events, replacements, exports, callbacks, events, hooks,
        string_data_size;
};

// Reads the file front to back with one cursor_: the header, the string data, each section
// followed directly by its function and reloc records, then dependencies, imports, dependency
// events, replacements, exports, callbacks, events and hooks. It fills ctx_ as it goes. The order
// in parse matters beyond layout: imports check the stored dependencies, callbacks check the
// stored dependency events, and exports and callbacks check the functions gathered from all
// sections. On failure ctx_ is left partly filled.
class Parser {
public:
    // Functions whose code would end past code_limit bytes get no words and are flagged,
    // so a forged size never makes the parser allocate more than the binary holds.
    Parser(std::span<const uint8_t> file, const BaseSectionMap& base_sections, SymbolContext& context,
           uint64_t code_limit)
        : file_(file), base_sections_(base_sections), ctx_(context), code_limit_(code_limit) {}

    // Set by parse_functions. parse still returns true when it is set, so callers must check it
    // separately, as read_symbol_file does.
    bool code_out_of_range() const { return code_out_of_range_; }

    bool parse() {
        // Skips 8 bytes of magic and the version word. read_symbol_file checks them before
        // building a parser; parse_symbol_file_v1 does not.
        cursor_ = 12;
        const uint8_t* h = read_records(file_, cursor_, 1, 40);
        if (h == nullptr) {
            return false;
        }
        header_ = {le32(h), le32(h + 4), le32(h + 8), le32(h + 12), le32(h + 16),
                   le32(h + 20), le32(h + 24), le32(h + 28), le32(h + 32), le32(h + 36)};
        // The header ends at byte 52, so a string size that is a multiple of 4 keeps every later
        // block at a 4-byte offset.
        if (header_.string_data_size % 4 != 0) {
            std::printf("String data size of %zu is not a multiple of 4\n", size_t(header_.string_data_size));
            return false;
        }
        // Read as string_data_size records of one byte; name_at checks every name against this
        // size.
        strings_ = read_records(file_, cursor_, header_.string_data_size, 1);
        if (strings_ == nullptr) {
            return false;
        }
        // Sections that cannot all fit in the rest of the file fail like a short record.
        if (header_.sections > (file_.size() - cursor_) / 28) {
            return false;
        }
        // Runs after the header and strings are read, so its caps use only the bytes left for the
        // record blocks.
        size_counts();
        // The final test makes trailing bytes after the hooks block a failure too.
        return parse_sections() && parse_dependencies() && parse_imports() && parse_dependency_events() &&
               parse_replacements() && parse_exports() && parse_callbacks() && parse_events() && parse_hooks() &&
               cursor_ == file_.size();
    }

private:
    // Reservations are capped by what the rest of the file can hold, so forged counts
    // cannot make the reader allocate; blocks that do not fit fail when they are read.
    void size_counts() {
        size_t remaining = file_.size() - cursor_;
        // For example, a header claiming 0xFFFFFFFF imports with 120 bytes left reserves room for
        // only 10.
        auto capped = [&](uint32_t count, size_t record_size) { return std::min<size_t>(count, remaining / record_size); };
        // Resized outright, unlike the reserves below, because parse already rejected a count
        // above remaining / 28.
        ctx_.sections.resize(header_.sections);
        ctx_.dependencies_by_name.reserve(capped(header_.dependencies, 12));
        ctx_.import_symbols.reserve(capped(header_.imports, 12));
        ctx_.dependency_events.reserve(capped(header_.dependency_events, 12));
        ctx_.callbacks.reserve(capped(header_.callbacks, 8));
        ctx_.event_symbols.reserve(capped(header_.events, 8));
        ctx_.hooks.reserve(capped(header_.hooks, 16));
    }

    // The name at (start, size) in the string data; prints the bounds message naming the
    // record (`what` and its index m) when it does not lie inside it.
    bool name_at(const char* what, size_t m, uint32_t start, uint32_t size, std::string& out) const {
        // Summed in 64 bits so it cannot wrap: start 0xFFFFFFF0 with size 0x20 gives 0x100000010
        // and fails, where a 32-bit sum would give 0x10 and pass.
        if (uint64_t(start) + size > header_.string_data_size) {
            std::printf("%s %zu has a name start of %u and size of %u, which extend beyond the string data's total "
                        "size of %zu\n",
                        what, m, start, size, size_t(header_.string_data_size));
            return false;
        }
        // Copied by length, so names need no terminator, and size 0 gives an empty name.
        out.assign(reinterpret_cast<const char*>(strings_) + start, size);
        return true;
    }

    // The records of one block; prints the block's message when they run past the end.
    const uint8_t* block(const char* what, uint32_t count, size_t record_size) {
        // Advances cursor_ past the whole block at once; the per-record loops then read it with
        // field.
        const uint8_t* records = read_records(file_, cursor_, count, record_size);
        if (records == nullptr) {
            std::printf("Failed to read %s (count: %zu)\n", what, size_t(count));
        }
        return records;
    }

    bool parse_sections() {
        for (size_t n = 0; n < header_.sections; n++) {
            // Read one at a time, because each section's function and reloc blocks sit between its
            // record and the next section's.
            const uint8_t* rec = read_records(file_, cursor_, 1, 28);
            if (rec == nullptr) {
                return false;
            }
            SectionInfo& section = ctx_.sections[n];
            uint32_t flags = le32(rec);
            section.rom_addr = le32(rec + 4);
            section.ram_addr = le32(rec + 8);
            section.size = le32(rec + 12);
            section.bss_size = le32(rec + 16);
            // The file carries no section names, so each name is built from the index, e.g.
            // mod_section_2.
            section.name = "mod_section_" + std::to_string(n);
            section.relocatable = true;
            section.fixed_address = (flags & 1) != 0;
            section.globally_loaded = (flags & 2) != 0;
            // Bit 0 is fixed_address and bit 1 is globally_loaded. Together with the next check,
            // only flags with both bits set or both clear pass: flags 3 or 0 are accepted, 1 or 2
            // rejected.
            if (section.fixed_address && !section.globally_loaded) {
                std::printf("Fixed address sections that aren't globally loaded aren't currently supported\n");
                return false;
            }
            if (section.globally_loaded && !section.fixed_address) {
                std::printf("A globally loaded section must have a fixed address\n");
                return false;
            }
            uint32_t func_count = le32(rec + 20);
            uint32_t reloc_count = le32(rec + 24);
            // Both blocks are read before either is parsed, so a short file fails before any
            // function of this section is stored.
            const uint8_t* funcs = read_records(file_, cursor_, func_count, 8);
            if (funcs == nullptr) {
                std::printf("Failed to read funcs (count: %d)\n", int(func_count));
                return false;
            }
            const uint8_t* relocs = read_records(file_, cursor_, reloc_count, 16);
            if (relocs == nullptr) {
                std::printf("Failed to read relocs (count: %d)\n", int(reloc_count));
                return false;
            }
            if (!parse_functions(n, funcs, func_count) || !parse_relocs(n, relocs, reloc_count)) {
                return false;
            }
        }
        return true;
    }

    bool parse_functions(size_t n, const uint8_t* funcs, uint32_t count) {
        const SectionInfo& section = ctx_.sections[n];
        // Functions from all sections share one vector. Function i of this section becomes global
        // index first + i, the index that exports and callbacks use; a section with 4 functions
        // after 10 earlier ones fills 10 through 13.
        size_t first = ctx_.functions.size();
        ctx_.functions.resize(first + count);
        for (size_t i = 0; i < count; i++) {
            uint32_t offset = field(funcs, 8, i, 0);
            uint32_t size = field(funcs, 8, i, 1);
            // The file position rom_addr + offset must be word aligned, not just the offset:
            // rom_addr 0x1000 with offset 6 gives 0x1006 and fails.
            if ((offset + section.rom_addr) % 4 != 0) {
                std::printf("Function %zu in section %zu file offset is not a multiple of 4\n", i, n);
                return false;
            }
            if (size % 4 != 0) {
                std::printf("Function %zu in section %zu size is not a multiple of 4\n", i, n);
                return false;
            }
            FunctionInfo& func = ctx_.functions[first + i];
            func.vram = section.ram_addr + offset;
            func.rom = section.rom_addr + offset;
            // Out-of-range code does not stop the parse: the function keeps its addresses but gets
            // no words, and read_symbol_file reports the flag. With a limit of 0x2000, a function
            // at rom 0x1FF8 passes with size 8 and is flagged with size 12.
            if (uint64_t(func.rom) + size > code_limit_) {
                code_out_of_range_ = true;
            } else {
                func.words.resize(size / 4);
            }
            func.section_index = static_cast<uint16_t>(n);
            // A vram can map to several functions; each index is appended to that vram's list.
            ctx_.functions_by_vram[func.vram].push_back(first + i);
        }
        return true;
    }

    bool parse_relocs(size_t n, const uint8_t* relocs, uint32_t count) {
        SectionInfo& section = ctx_.sections[n];
        section.relocs.resize(count);
        for (size_t j = 0; j < count; j++) {
            RelocInfo& reloc = section.relocs[j];
            reloc.address = section.ram_addr + field(relocs, 16, j, 0);
            reloc.type = static_cast<uint8_t>(field(relocs, 16, j, 1));
            uint32_t target = field(relocs, 16, j, 2);
            uint32_t code = field(relocs, 16, j, 3);
            // Decoded in order: first import and event codes, then other codes with bit 31 set as
            // local sections, then anything else as a base section vrom. Symbol references keep
            // the index in symbol_index; section targets keep it in target_offset.
            if (code == code_import || code == code_event) {
                reloc.target_section = code == code_import ? section_import : section_event;
                reloc.symbol_index = target;
                reloc.reference = true;
            } else if (code & 0x80000000u) {
                // Only the low 16 bits name the section, so 0x80000003 means local section 3.
                uint16_t index = static_cast<uint16_t>(code);
                if (index >= header_.sections) {
                    std::printf("Reloc %zu in section %zu references local section %u, but only %zu exist\n", j, n,
                                unsigned(index), size_t(header_.sections));
                    return false;
                }
                reloc.target_section = index;
                reloc.target_offset = target;
            } else {
                // Here the whole code is the vrom looked up in base_sections_, and the target is
                // marked as a reference.
                auto found = base_sections_.find(code);
                if (found == base_sections_.end()) {
                    std::printf("Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any "
                                "original section\n",
                                j, n, unsigned(code));
                    return false;
                }
                reloc.target_section = found->second;
                reloc.target_offset = target;
                reloc.reference = true;
            }
        }
        return true;
    }

    bool parse_dependencies() {
        // The whole block is bounds-checked before any name is read.
        const uint8_t* recs = block("dependencies", header_.dependencies, 12);
        if (recs == nullptr) {
            return false;
        }
        std::string name;
        for (size_t m = 0; m < header_.dependencies; m++) {
            uint32_t start = field(recs, 12, m, 1);
            uint32_t size = field(recs, 12, m, 2);
            if (!name_at("Dependency", m, start, size, name)) {
                return false;
            }
            // A repeated name is not stored again, so ctx_ may end with fewer dependencies than
            // the header counts.
            ctx_.add_dependency(name);
        }
        return true;
    }

    bool parse_imports() {
        const uint8_t* recs = block("imports", header_.imports, 12);
        if (recs == nullptr) {
            return false;
        }
        std::string name;
        for (size_t m = 0; m < header_.imports; m++) {
            uint32_t start = field(recs, 12, m, 0);
            uint32_t size = field(recs, 12, m, 1);
            uint32_t dependency = field(recs, 12, m, 2);
            if (!name_at("Import", m, start, size, name)) {
                return false;
            }
            // Checked against the dependencies actually stored: repeated names store fewer.
            if (dependency >= ctx_.dependencies.size()) {
                std::printf("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", m,
                            dependency, ctx_.dependencies.size());
                return false;
            }
            ctx_.add_import(name, dependency);
        }
        return true;
    }

    bool parse_dependency_events() {
        const uint8_t* recs = block("dependency events", header_.dependency_events, 12);
        if (recs == nullptr) {
            return false;
        }
        std::string name;
        for (size_t m = 0; m < header_.dependency_events; m++) {
            uint32_t start = field(recs, 12, m, 0);
            uint32_t size = field(recs, 12, m, 1);
            uint32_t dependency = field(recs, 12, m, 2);
            if (!name_at("Dependency event", m, start, size, name)) {
                return false;
            }
            size_t index = 0;
            if (!ctx_.add_dependency_event(name, dependency, index)) {
                std::printf("Dependency event %zu belongs to dependency %u, but only %zu dependencies were "
                            "specified\n",
                            m, dependency, ctx_.dependencies.size());
                return false;
            }
        }
        return true;
    }

    bool parse_replacements() {
        const uint8_t* recs = block("replacements", header_.replacements, 16);
        if (recs == nullptr) {
            return false;
        }
        // Four words per record are stored as read, with no checks.
        ctx_.replacements.resize(header_.replacements);
        for (size_t m = 0; m < header_.replacements; m++) {
            ctx_.replacements[m] = {field(recs, 16, m, 0), field(recs, 16, m, 1), field(recs, 16, m, 2),
                                    field(recs, 16, m, 3)};
        }
        return true;
    }

    bool parse_exports() {
        const uint8_t* recs = block("exports", header_.exports, 12);
        if (recs == nullptr) {
            return false;
        }
        // Slot m holds export m's function index.
        ctx_.exported_funcs.resize(header_.exports);
        // Tracked by index, so an export with an empty name still counts.
        std::vector<bool> exported(ctx_.functions.size());
        std::string name;
        for (size_t m = 0; m < header_.exports; m++) {
            uint32_t func_index = field(recs, 12, m, 0);
            uint32_t start = field(recs, 12, m, 1);
            uint32_t size = field(recs, 12, m, 2);
            if (func_index >= ctx_.functions.size()) {
                std::printf("Export %zu has a function index of %u, but the symbol file only has %zu functions\n", m,
                            func_index, ctx_.functions.size());
                return false;
            }
            if (!name_at("Export", m, start, size, name)) {
                return false;
            }
            FunctionInfo& func = ctx_.functions[func_index];
            // A second export of one function fails, printing the name from its first export next
            // to the new one.
            if (exported[func_index]) {
                std::printf("Function %u is exported twice (%s and %s)\n", func_index, func.name.c_str(), name.c_str());
                return false;
            }
            ctx_.exported_funcs[m] = func_index;
            func.name = name;
            exported[func_index] = true;
        }
        return true;
    }

    bool parse_callbacks() {
        const uint8_t* recs = block("callbacks", header_.callbacks, 8);
        if (recs == nullptr) {
            return false;
        }
        for (size_t m = 0; m < header_.callbacks; m++) {
            uint32_t event_index = field(recs, 8, m, 0);
            uint32_t func_index = field(recs, 8, m, 1);
            // Checked against the dependency events actually stored: repeated names store fewer.
            if (event_index >= ctx_.dependency_events.size()) {
                std::printf("Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                            "specified\n",
                            m, event_index, ctx_.dependency_events.size());
                return false;
            }
            if (func_index >= ctx_.functions.size()) {
                std::printf("Callback %zu uses function %u, but only %zu functions were specified\n", m, func_index,
                            ctx_.functions.size());
                return false;
            }
            if (!ctx_.add_callback(event_index, func_index)) {
                std::printf("Failed to add callback %zu\n", m);
                return false;
            }
        }
        return true;
    }

    bool parse_events() {
        const uint8_t* recs = block("events", header_.events, 8);
        if (recs == nullptr) {
            return false;
        }
        std::string name;
        for (size_t m = 0; m < header_.events; m++) {
            uint32_t start = field(recs, 8, m, 0);
            uint32_t size = field(recs, 8, m, 1);
            if (!name_at("Event", m, start, size, name)) {
                return false;
            }
            ctx_.add_event(name);
        }
        return true;
    }

    bool parse_hooks() {
        const uint8_t* recs = block("hooks", header_.hooks, 16);
        if (recs == nullptr) {
            return false;
        }
        for (size_t m = 0; m < header_.hooks; m++) {
            // Hooks are stored as read, four words each, with no checks.
            ctx_.hooks.push_back(
                {field(recs, 16, m, 0), field(recs, 16, m, 1), field(recs, 16, m, 2), field(recs, 16, m, 3)});
        }
        return true;
    }

    std::span<const uint8_t> file_;
    const BaseSectionMap& base_sections_;
    SymbolContext& ctx_;
    size_t cursor_ = 0;
    Header header_{};
    const uint8_t* strings_ = nullptr;
    uint64_t code_limit_;
    bool code_out_of_range_ = false;
};

} // namespace

// Returns a pointer to count records at cursor and advances cursor past them, or returns nullptr
// with cursor unchanged when they do not fit. The size test divides instead of multiplying, so
// count * record_size cannot overflow: with 10 bytes left and size 4, count 2 passes and 3 fails.
// A record_size of 0 succeeds whenever cursor is in range, without moving it.
const uint8_t* read_records(std::span<const uint8_t> file, size_t& cursor, size_t count, size_t record_size) {
    if (cursor > file.size() || (record_size != 0 && count > (file.size() - cursor) / record_size)) {
        return nullptr;
    }
    const uint8_t* records = file.data() + cursor;
    cursor += count * record_size;
    return records;
}

// Parses with no code limit, so no function is flagged. This entry point does not check the magic
// or version, and it copies no code into the words.
bool parse_symbol_file_v1(std::span<const uint8_t> file, const BaseSectionMap& base_sections, SymbolContext& context) {
    return Parser(file, base_sections, context, UINT64_MAX).parse();
}

SymbolFileResult read_symbol_file(std::span<const uint8_t> symbol_file, std::span<const uint8_t> binary_file,
                                  const BaseSectionMap& base_sections, SymbolContext& context_out) {
    // Cleared first, so nothing from an earlier call survives in the result.
    context_out = SymbolContext{};
    // The 12-byte prefix holds 8 magic bytes and then the version word, which parse skips.
    if (symbol_file.size() < 12 || std::memcmp(symbol_file.data(), symbol_file_magic, 8) != 0) {
        return SymbolFileResult::BadMagic;
    }
    if (le32(symbol_file.data() + 8) != symbol_file_version) {
        return SymbolFileResult::BadVersion;
    }
    // The binary's size is the code limit, so every function that keeps words lies inside
    // binary_file.
    Parser parser(symbol_file, base_sections, context_out, binary_file.size());
    if (!parser.parse()) {
        // Each error result hands back an empty context rather than the partly filled one.
        context_out = SymbolContext{};
        return SymbolFileResult::ParseFailed;
    }
    if (parser.code_out_of_range()) {
        context_out = SymbolContext{};
        return SymbolFileResult::CodeOutOfRange;
    }
    // Flagged functions have no words, so they copy nothing.
    for (FunctionInfo& func : context_out.functions) {
        size_t bytes = func.words.size() * 4;
        if (bytes != 0) {
            std::memcpy(func.words.data(), binary_file.data() + func.rom, bytes);
        }
    }
    // Jump-table detection reads the tables' words from the image.
    context_out.rom.assign(binary_file.begin(), binary_file.end());
    return SymbolFileResult::Ok;
}

} // namespace N64Tivra
