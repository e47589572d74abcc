/*
 * Builds a translatable program from a linked ELF and its JSON description. A single Builder runs
 * a fixed series of passes over one BuiltProgram. It lays out the description's code sections plus
 * a trailing natives section and copies allocated ELF contents into a zero-filled image. It then
 * records each function symbol and each bound native in the symbol context, finds the entry,
 * gathers per-section relocation tables, writes the header and hashes the requested ranges. Any
 * failure surfaces as a std::runtime_error.
 */
#include "program_builder.hpp"

#include "image_header.hpp"

#include <algorithm>
#include <optional>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>
#include <xxhash.h>

namespace programtool {

namespace {

using modtool::ElfFile;
using modtool::ElfRelocation;
using modtool::ElfSection;
using modtool::ElfSymbol;
namespace elf = modtool::elf;

// MIPS ELF relocation type numbers; collect_relocations accepts only these four kinds and skips
// type 0 entries.
constexpr uint8_t r_mips_none = 0;
constexpr uint8_t r_mips_32 = 2;
constexpr uint8_t r_mips_26 = 4;
constexpr uint8_t r_mips_hi16 = 5;
constexpr uint8_t r_mips_lo16 = 6;

// Holds references to the ELF and the description, which must outlive it; build() moves out_ away,
// so one Builder serves one build.
class Builder {
public:
    Builder(const ElfFile& elf, const ProgramDescription& description) : elf_(elf), desc_(description) {}

    // The passes depend on each other in this order. Contents must be placed before functions copy
    // their words from the image and before section sizes are used to match relocation targets.
    // Natives must be bound before relocations can recognise their addresses, and the entry lookup
    // needs the finished function table. The context gets a copy of the image after the header is
    // written.
    BuiltProgram build() {
        out_.image.assign(desc_.image_size, 0);
        make_sections();
        place_contents();
        collect_functions();
        bind_natives();
        find_entry();
        collect_relocations();
        write_header(out_.image, {out_.entry_address, desc_.header_name, desc_.cartridge_id, desc_.country,
                                  desc_.version});
        hash_ranges();
        out_.context.rom = out_.image;
        return std::move(out_);
    }

private:
    N64Tivra::SymbolContext& ctx() { return out_.context; }

    void make_sections() {
        for (const ProgramDescription::Section& s : desc_.sections) {
            N64Tivra::SectionInfo section;
            section.name = s.name;
            section.ram_addr = s.vram;
            section.rom_addr = s.rom;
            section.executable = true;
            section.fixed_address = true;
            ctx().sections.push_back(std::move(section));
        }
        // The natives section's index equals the count of code sections, so code section i keeps
        // index i both in the context and in out_.relocations; only code sections get relocation
        // lists.
        out_.natives_section = static_cast<uint16_t>(ctx().sections.size());
        N64Tivra::SectionInfo natives;
        natives.name = "natives";
        natives.ram_addr = desc_.native_base;
        natives.fixed_address = true;
        ctx().sections.push_back(std::move(natives));
        ctx().section_functions.resize(ctx().sections.size());
        out_.relocations.resize(desc_.sections.size());
    }

    // The code section whose range holds [address, address + size), if any.
    std::optional<uint16_t> section_holding(uint32_t address, uint32_t size) const {
        for (size_t i = 0; i < desc_.sections.size(); i++) {
            const ProgramDescription::Section& s = desc_.sections[i];
            // Widening to 64 bits keeps address + size from wrapping; the first fitting section
            // wins. Example: vram 0x80400000 with max_size 0x10000 holds 0x20 bytes at 0x8040FFE0
            // but not at 0x8040FFE4.
            if (address >= s.vram && uint64_t(address) + size <= uint64_t(s.vram) + s.max_size) {
                return static_cast<uint16_t>(i);
            }
        }
        return std::nullopt;
    }

    // The code section whose contents hold the address, or end exactly there.
    std::optional<uint16_t> section_with_contents(uint32_t address) const {
        for (size_t i = 0; i < desc_.sections.size(); i++) {
            const N64Tivra::SectionInfo& s = out_.context.sections[i];
            // Uses the placed size that place_contents set, not max_size, and the end is
            // inclusive, so an address one past the last placed byte still matches.
            if (address >= s.ram_addr && uint64_t(address) <= uint64_t(s.ram_addr) + s.size) {
                return static_cast<uint16_t>(i);
            }
        }
        return std::nullopt;
    }

    // Every allocated section with contents goes into the image at its code section's
    // place; a section's size is where its last contents end.
    void place_contents() {
        for (const ElfSection& s : elf_.sections()) {
            // Sections that take no image space are skipped; collect_relocations applies the same
            // test, so every section it visits was located here.
            if (!(s.flags & elf::shf_alloc) || s.type == elf::sht_nobits || s.size == 0) {
                continue;
            }
            std::optional<uint16_t> index = section_holding(s.addr, s.size);
            if (!index) {
                throw std::runtime_error(
                    fmt::format("ELF section {} at 0x{:08X} lies in no code section", s.name, s.addr));
            }
            N64Tivra::SectionInfo& section = ctx().sections[*index];
            const uint32_t offset = s.addr - section.ram_addr;
            auto bytes = elf_.contents(s);
            // The copy stays within the image: section_holding keeps offset + size within
            // max_size, and the parser keeps rom + max_size within image_size.
            std::copy(bytes.begin(), bytes.end(), out_.image.begin() + section.rom_addr + offset);
            // Size grows to the furthest end seen, rounded up to a word: offset 0x10 with 6 bytes
            // gives (0x16 + 3) & ~3 = 0x18.
            section.size = std::max(section.size, (offset + s.size + 3) & ~3u);
        }
    }

    void collect_functions() {
        // The map keeps one symbol per address and iterates in address order, so aliases become a
        // single function and functions are added in ascending address.
        std::map<uint32_t, const ElfSymbol*> by_address;
        for (const ElfSymbol& sym : elf_.symbols()) {
            if (sym.type != elf::stt_func || sym.size == 0 || sym.section == elf::shn_undef) {
                continue;
            }
            auto [it, inserted] = by_address.try_emplace(sym.value, &sym);
            // Bind 0 is local; apart from that replacement, the first symbol seen at an address
            // keeps it.
            if (!inserted && it->second->bind == 0 && sym.bind != 0) {
                it->second = &sym; // prefer the global name of an aliased function
            }
        }
        for (const auto& [address, sym] : by_address) {
            std::optional<uint16_t> index = section_holding(address, sym->size);
            if (!index) {
                throw std::runtime_error(fmt::format("function {} lies in no code section", sym->name));
            }
            if (sym->size % 4 != 0 || address % 4 != 0) {
                throw std::runtime_error(fmt::format("function {} is not made of whole instructions", sym->name));
            }
            const N64Tivra::SectionInfo& section = ctx().sections[*index];
            N64Tivra::FunctionInfo func;
            func.vram = address;
            func.rom = section.rom_addr + (address - section.ram_addr);
            // Generated names come from the program name and the address; the ELF name is kept
            // separately in source_names.
            func.name = fmt::format("{}_func_{:08X}", desc_.name, address);
            func.section_index = *index;
            func.words.resize(sym->size / 4);
            // The words receive the placed image bytes as they are, with no byte swapping.
            std::copy_n(out_.image.data() + func.rom, sym->size, reinterpret_cast<uint8_t*>(func.words.data()));
            add_function(std::move(func), sym->name);
        }
    }

    // Keeps every index in step: the function's position in ctx().functions is recorded in its
    // section's list, the by-address list and the by-name map, and source_names grows alongside so
    // it shares that indexing. A repeated generated name replaces the earlier by-name entry.
    void add_function(N64Tivra::FunctionInfo func, const std::string& source_name) {
        out_.source_names.push_back(source_name);
        size_t index = ctx().functions.size();
        ctx().section_functions[func.section_index].push_back(index);
        ctx().sections[func.section_index].function_addrs.push_back(func.vram);
        ctx().functions_by_vram[func.vram].push_back(index);
        ctx().functions_by_name[func.name] = index;
        ctx().functions.push_back(std::move(func));
    }

    // Linear scan returning the first defined symbol of that name; undefined references are passed
    // over.
    const ElfSymbol* symbol_named(const std::string& name) const {
        for (const ElfSymbol& sym : elf_.symbols()) {
            if (sym.name == name && sym.section != elf::shn_undef) {
                return &sym;
            }
        }
        return nullptr;
    }

    // Natives are entered as functions without words at the addresses the linker was
    // given, so that calls to them become calls of the native by name.
    void bind_natives() {
        for (const ProgramDescription::Native& native : desc_.natives) {
            const ElfSymbol* sym = symbol_named(native.symbol);
            // Natives whose symbol the ELF does not define are left out of the program entirely.
            if (sym == nullptr) {
                continue;
            }
            if (sym->value != native.address) {
                throw std::runtime_error(fmt::format("{} is linked at 0x{:08X}, not at its native address 0x{:08X}",
                                                     native.symbol, sym->value, native.address));
            }
            // A native must lie outside every code section and have 0x8F as its top address byte.
            if (section_holding(native.address, 4)) {
                throw std::runtime_error(fmt::format("native {} lies inside a code section", native.symbol));
            }
            if ((native.address >> 24) != 0x8F) {
                throw std::runtime_error(fmt::format("native {} lies outside the import area", native.symbol));
            }
            // Native functions get no words and no image offset; their name is the runtime
            // function's name.
            N64Tivra::FunctionInfo func;
            func.vram = native.address;
            func.name = native.native;
            func.section_index = out_.natives_section;
            add_function(std::move(func), native.symbol);
            // Remembered so collect_relocations can turn references to this address into absolute
            // targets.
            native_addresses_[native.address] = native.native;
        }
    }

    void find_entry() {
        const ElfSymbol* sym = symbol_named(desc_.entry);
        if (sym == nullptr) {
            throw std::runtime_error(fmt::format("the entry symbol {} is not defined", desc_.entry));
        }
        auto found = ctx().functions_by_vram.find(sym->value);
        // The front entry is the first function added at that address; one without words is a
        // native and cannot be the entry.
        if (found == ctx().functions_by_vram.end() || ctx().functions[found->second.front()].words.empty()) {
            throw std::runtime_error(fmt::format("the entry symbol {} is not a function", desc_.entry));
        }
        out_.entry_address = sym->value;
        out_.entry_function = found->second.front();
    }

    // The address a relocated field refers to, from the linked contents. A high half pairs
    // with a low half of the same symbol; the compiler may list the low half first.
    uint32_t target_address(const std::vector<ElfRelocation>& relocs, size_t k) const {
        const ElfRelocation& r = relocs[k];
        const uint32_t word = elf_.word_at(r.offset);
        // R_MIPS_32 holds the full address in the word itself.
        if (r.type == r_mips_32) {
            return word;
        }
        if (r.type == r_mips_26) {
            // Relocation offsets are linked addresses here. A jump keeps the top four bits of the
            // delay-slot address and adds the 26-bit index times four: at 0x80400010, the word
            // 0x0C100008 gives 0x80400020.
            return ((r.offset + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
        }
        // The opposite half with the same symbol is searched forward first, then backward, taking
        // the nearest match in each direction.
        const uint8_t partner = r.type == r_mips_hi16 ? r_mips_lo16 : r_mips_hi16;
        std::optional<size_t> found;
        for (size_t j = k + 1; j < relocs.size() && !found; j++) {
            if (relocs[j].type == partner && relocs[j].symbol == r.symbol) {
                found = j;
            }
        }
        for (size_t j = k; j-- > 0 && !found;) {
            if (relocs[j].type == partner && relocs[j].symbol == r.symbol) {
                found = j;
            }
        }
        if (!found) {
            throw std::runtime_error(fmt::format("unpaired high/low relocation at 0x{:08X}", r.offset));
        }
        const uint32_t other = elf_.word_at(relocs[*found].offset);
        const uint32_t high = r.type == r_mips_hi16 ? word : other;
        const uint32_t low = r.type == r_mips_hi16 ? other : word;
        // Shifting drops the instruction bits of the high word, and the low half is sign-extended
        // as the processor adds it: high 0x8041 with low 0x8010 gives 0x80410000 - 0x7FF0 =
        // 0x80408010.
        return (high << 16) + static_cast<uint32_t>(int32_t(int16_t(low)));
    }

    // Relocations of the code sections that point into a code section or at a native;
    // those to data outside the sections stay fixed and are left out.
    void collect_relocations() {
        for (size_t e = 0; e < elf_.sections().size(); e++) {
            const ElfSection& s = elf_.sections()[e];
            if (!(s.flags & elf::shf_alloc) || s.type == elf::sht_nobits || s.size == 0) {
                continue;
            }
            // place_contents already threw for any such section outside the code sections, so this
            // lookup always finds one.
            const uint16_t index = *section_holding(s.addr, s.size);
            const uint32_t vram = ctx().sections[index].ram_addr;
            std::vector<ElfRelocation> relocs = elf_.relocations_for(e);
            for (size_t k = 0; k < relocs.size(); k++) {
                const ElfRelocation& r = relocs[k];
                if (r.type == r_mips_none) {
                    continue;
                }
                if (r.type != r_mips_32 && r.type != r_mips_26 && r.type != r_mips_hi16 && r.type != r_mips_lo16) {
                    throw std::runtime_error(
                        fmt::format("relocation type {} at 0x{:08X} is not supported", r.type, r.offset));
                }
                const uint32_t target = target_address(relocs, k);
                TableReloc entry;
                // Subtracting the section's vram from the linked offset gives the offset within
                // the section.
                entry.offset = r.offset - vram;
                entry.kind = r.type;
                // Native addresses are checked first and stored whole under absolute_target
                // (0xFFFE).
                if (native_addresses_.contains(target)) {
                    entry.target_section = absolute_target;
                    entry.target_offset = target;
                } else if (std::optional<uint16_t> target_index = section_with_contents(target)) {
                    entry.target_section = *target_index;
                    entry.target_offset = target - ctx().sections[*target_index].ram_addr;
                } else {
                    continue;
                }
                out_.relocations[index].push_back(entry);
            }
        }
        // The sort is stable, so entries at the same offset keep their ELF order.
        for (std::vector<TableReloc>& list : out_.relocations) {
            std::stable_sort(list.begin(), list.end(),
                             [](const TableReloc& a, const TableReloc& b) { return a.offset < b.offset; });
        }
    }

    void hash_ranges() {
        for (const ProgramDescription::Hash& hash : desc_.hashes) {
            const ElfSymbol* sym = symbol_named(hash.symbol);
            if (sym == nullptr) {
                throw std::runtime_error(fmt::format("hash {}: {} is not defined", hash.name, hash.symbol));
            }
            std::optional<uint16_t> index = section_holding(sym->value, hash.size);
            // The range must start and end on words inside one code section; its image offset then
            // follows from that section's vram-to-rom mapping.
            if (!index || sym->value % 4 != 0 || hash.size % 4 != 0) {
                throw std::runtime_error(fmt::format("hash {}: the range is not whole words of a code section", hash.name));
            }
            const N64Tivra::SectionInfo& section = ctx().sections[*index];
            const uint32_t rom = section.rom_addr + (sym->value - section.ram_addr);
            out_.hashes.push_back({hash.name, sym->value, hash.size, memory_hash(out_.image, rom, hash.size)});
        }
    }

    const ElfFile& elf_;
    const ProgramDescription& desc_;
    BuiltProgram out_;
    std::unordered_map<uint32_t, std::string> native_addresses_;
};

} // namespace

BuiltProgram build_program(const ElfFile& elf, const ProgramDescription& description) {
    return Builder(elf, description).build();
}

std::string linker_symbols(const ProgramDescription& description) {
    // Emits one line per native in d.natives order, so fixed addresses appear where they were
    // listed.
    std::string text = "/* Addresses of the natives this program calls; written by tivra-program-tool. */\n";
    for (const ProgramDescription::Native& native : description.natives) {
        text += fmt::format("{} = 0x{:08X};\n", native.symbol, native.address);
    }
    return text;
}

uint64_t memory_hash(const std::vector<uint8_t>& image, uint32_t rom_offset, uint32_t size) {
    // Rejects ranges past the image end (checked in 64 bits) or not made of whole words; a zero
    // size passes and hashes no bytes.
    if (uint64_t(rom_offset) + size > image.size() || size % 4 != 0) {
        throw std::runtime_error("the hashed range lies outside the image");
    }
    std::vector<uint8_t> words(size);
    for (uint32_t i = 0; i < size; i++) {
        // i ^ 3 reverses each group of four bytes: image bytes 12 34 56 78 become 78 56 34 12, the
        // layout of that 32-bit word on a little-endian host.
        words[i] = image[rom_offset + (i ^ 3)];
    }
    return XXH3_64bits(words.data(), words.size());
}

} // namespace programtool
