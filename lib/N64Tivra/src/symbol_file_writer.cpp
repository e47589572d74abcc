// Reference writer of the mod symbol file.
#include <N64Tivra/symbol_file.hpp>

#include <cstdio>
#include <string>
#include <string_view>

namespace N64Tivra {

namespace {

// Collects the file bytes in out. Every integer is stored as four little-endian bytes.
// strings_start marks where the string data begins, and name offsets are measured from it.
class Writer {
public:
    // Appends value lowest byte first, so 0x11223344 becomes the bytes 44 33 22 11.
    void u32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    }

    // Overwrites four bytes that were already written at at, in the same byte order as u32. at + 3
    // must lie inside out.
    void put_u32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++) {
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }

    // Appends a name to the string data and returns its start within it.
    uint32_t name(std::string_view text) {
        // The offset is relative to strings_start, not to the file, so strings_start must be set
        // before the first call. No terminator is added; readers take each length from the tables.
        auto start = static_cast<uint32_t>(out.size() - strings_start);
        out.insert(out.end(), text.begin(), text.end());
        return start;
    }

    std::vector<uint8_t> out;
    size_t strings_start = 0;
};

constexpr size_t header_offset = 12;

} // namespace

std::vector<uint8_t> write_symbol_file(const SymbolContext& context) {
    Writer w;
    w.out.reserve(1024);
    w.out.insert(w.out.end(), std::begin(symbol_file_magic), std::end(symbol_file_magic));
    w.u32(symbol_file_version);
    // Writes ten header counts in the same order as the tables that follow the string data. The
    // last one is a zero placeholder, patched below once the string data length is known. The cast
    // truncates any count above 32 bits.
    for (size_t count : {context.sections.size(), context.dependencies_by_name.size(), context.import_symbols.size(),
                         context.dependency_events.size(), context.replacements.size(), context.exported_funcs.size(),
                         context.callbacks.size(), context.event_symbols.size(), context.hooks.size(), size_t(0)}) {
        w.u32(static_cast<uint32_t>(count));
    }

    w.strings_start = w.out.size();
    // Inverts the name-to-index map so names are written in index order. An index at or past the
    // map size is dropped, and a slot that no name claims stays empty and is written with length
    // 0.
    std::vector<std::string_view> dependency_names(context.dependencies_by_name.size());
    for (const auto& [name, index] : context.dependencies_by_name) {
        if (index < dependency_names.size()) {
            dependency_names[index] = name;
        }
    }
    std::vector<uint32_t> dependency_starts, import_starts, dependency_event_starts, export_starts, event_starts;
    // String data order is dependencies, imports, dependency events, exported function names, then
    // event names. Each start list is read by the matching table below, index for index.
    for (std::string_view name : dependency_names) {
        dependency_starts.push_back(w.name(name));
    }
    for (const ImportInfo& import : context.import_symbols) {
        import_starts.push_back(w.name(import.name));
    }
    for (const DependencyEventInfo& event : context.dependency_events) {
        dependency_event_starts.push_back(w.name(event.event_name));
    }
    for (uint32_t func_index : context.exported_funcs) {
        export_starts.push_back(w.name(context.functions[func_index].name));
    }
    for (const EventInfo& event : context.event_symbols) {
        event_starts.push_back(w.name(event.name));
    }
    // Pads the string data with zeros to a multiple of 4 bytes so the words after it stay
    // 4-aligned relative to it. For example, 10 bytes of names gain 2 zeros.
    while ((w.out.size() - w.strings_start) % 4 != 0) {
        w.out.push_back(0);
    }
    // header_offset + 36 is nine words past header_offset, which is the final zero count when the
    // counts begin there. It receives the padded length, 12 in the example above.
    w.put_u32(header_offset + 36, static_cast<uint32_t>(w.out.size() - w.strings_start));

    for (size_t n = 0; n < context.sections.size(); n++) {
        const SectionInfo& section = context.sections[n];
        // A section with no entry in section_functions is written with zero functions.
        static const std::vector<size_t> no_functions;
        const std::vector<size_t>& funcs =
            n < context.section_functions.size() ? context.section_functions[n] : no_functions;
        // Flags word: bit 0 is fixed_address and bit 1 is globally_loaded, so both set give 3.
        w.u32(uint32_t(section.fixed_address) + 2 * uint32_t(section.globally_loaded));
        w.u32(section.rom_addr);
        w.u32(section.ram_addr);
        w.u32(section.size);
        w.u32(section.bss_size);
        w.u32(static_cast<uint32_t>(funcs.size()));
        w.u32(static_cast<uint32_t>(section.relocs.size()));
        for (size_t func_index : funcs) {
            const FunctionInfo& func = context.functions[func_index];
            // Each function record holds its offset from the section's RAM address and its byte
            // size. A 16-word function at 0x80001040 in a section at 0x80001000 writes 0x40 and
            // 64.
            w.u32(func.vram - section.ram_addr);
            w.u32(static_cast<uint32_t>(func.words.size() * 4));
        }
        for (size_t j = 0; j < section.relocs.size(); j++) {
            const RelocInfo& reloc = section.relocs[j];
            w.u32(reloc.address - section.ram_addr);
            w.u32(reloc.type);
            // Each reloc record is four words: offset in the section, type, then a target pair
            // chosen in this order. Event and import targets write the symbol index followed by a
            // fixed marker word.
            if (reloc.target_section == section_event) {
                w.u32(reloc.symbol_index);
                w.u32(0xFFFFFFFD);
            } else if (reloc.target_section == section_import) {
                w.u32(reloc.symbol_index);
                w.u32(0xFFFFFFFE);
            } else if (reloc.target_section == section_absolute) {
                // Any error abandons the whole file, so the caller gets an empty vector instead of
                // partial output.
                std::printf("Internal error: reloc %zu in section %zu references an absolute symbol and should have "
                            "been relocated already. Please report this issue.\n",
                            j, n);
                return {};
            } else if (reloc.reference) {
                if (reloc.target_section >= context.reference_sections.size()) {
                    std::printf("Internal error: reloc %zu in section %zu references section %u, but only %zu exist. "
                                "Please report this issue.\n",
                                j, n, unsigned(reloc.target_section), context.reference_sections.size());
                    return {};
                }
                w.u32(reloc.target_offset);
                w.u32(context.reference_sections[reloc.target_section].rom_addr);
            } else if (reloc.target_section >= context.sections.size()) {
                std::printf("Internal error: reloc %zu in section %zu references section %u, but only %zu exist. "
                            "Please report this issue.\n",
                            j, n, unsigned(reloc.target_section), context.sections.size());
                return {};
            } else {
                w.u32(reloc.target_offset);
                // A target inside this mod writes its offset and the section index with the top
                // bit set, so section 2 gives 0x80000002.
                w.u32(0x80000000u + reloc.target_section);
            }
        }
    }

    for (size_t i = 0; i < dependency_starts.size(); i++) {
        // Each dependency record starts with a zero word, followed by the name's start and length.
        w.u32(0);
        w.u32(dependency_starts[i]);
        w.u32(static_cast<uint32_t>(dependency_names[i].size()));
    }
    for (size_t i = 0; i < context.import_symbols.size(); i++) {
        w.u32(import_starts[i]);
        w.u32(static_cast<uint32_t>(context.import_symbols[i].name.size()));
        w.u32(static_cast<uint32_t>(context.import_symbols[i].dependency_index));
    }
    for (size_t i = 0; i < context.dependency_events.size(); i++) {
        w.u32(dependency_event_starts[i]);
        w.u32(static_cast<uint32_t>(context.dependency_events[i].event_name.size()));
        w.u32(static_cast<uint32_t>(context.dependency_events[i].dependency_index));
    }
    for (const ReplacementInfo& r : context.replacements) {
        w.u32(r.func_index);
        w.u32(r.original_section_vrom);
        w.u32(r.original_vram);
        // Only the lowest bit of the flags is kept.
        w.u32(r.flags & 1);
    }
    for (size_t i = 0; i < context.exported_funcs.size(); i++) {
        // Export records hold the function index, then where its name sits in the string data and
        // its length.
        w.u32(context.exported_funcs[i]);
        w.u32(export_starts[i]);
        w.u32(static_cast<uint32_t>(context.functions[context.exported_funcs[i]].name.size()));
    }
    for (const CallbackInfo& callback : context.callbacks) {
        w.u32(static_cast<uint32_t>(callback.dependency_event_index));
        w.u32(static_cast<uint32_t>(callback.function_index));
    }
    for (size_t i = 0; i < context.event_symbols.size(); i++) {
        w.u32(event_starts[i]);
        w.u32(static_cast<uint32_t>(context.event_symbols[i].name.size()));
    }
    // Hook records share the replacement layout: function index, original section VROM, original
    // VRAM, and flag bit 0.
    for (const HookInfo& hook : context.hooks) {
        w.u32(hook.func_index);
        w.u32(hook.original_section_vrom);
        w.u32(hook.original_vram);
        w.u32(hook.flags & 1);
    }
    return w.out;
}

} // namespace N64Tivra
