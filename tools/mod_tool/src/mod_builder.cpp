/*
 * Turns a parsed ELF and a mod description into a BuiltMod through Builder::build, whose steps run
 * in a fixed order because each needs the last: place_sections fills the binary and section list
 * and the ELF-to-mod section map; collect_functions reads function words from that binary;
 * link_names fixes the import and event indices that relocations refer to; relocations are then
 * collected per placed section; exports, callbacks, hooks and replacements are last because they
 * look functions up by name. Everything accumulates in out_, which is moved out at the end, so a
 * Builder builds once.
 */
#include "mod_builder.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>

namespace modtool {

namespace {

using N64Tivra::RelocInfo;
using N64Tivra::SectionInfo;
using N64Tivra::SymbolContext;

// The relocation types accepted; type 0 is skipped and any other type throws.
constexpr uint8_t r_mips_none = 0;
constexpr uint8_t r_mips_32 = 2;
constexpr uint8_t r_mips_26 = 4;
constexpr uint8_t r_mips_hi16 = 5;
constexpr uint8_t r_mips_lo16 = 6;
// 64 MiB cap on the zero padding between two placed sections.
constexpr uint64_t max_gap_bytes = 64u << 20;

class Builder {
public:
    Builder(const ElfFile& elf, const ModDescription& description) : elf_(elf), desc_(description) {}

    BuiltMod build() {
        place_sections();
        collect_functions();
        link_names();
        for (const auto& [elf_index, mod_index] : mod_section_of_elf_) {
            collect_relocations(elf_index, mod_index);
        }
        collect_exports_and_patches();
        return std::move(out_);
    }

private:
    SymbolContext& ctx() { return out_.context; }

    // Each allocated PROGBITS section becomes a mod section; NOBITS sections become the
    // zero-filled tail of the section before them.
    void place_sections() {
        std::vector<size_t> order;
        for (size_t i = 0; i < elf_.sections().size(); i++) {
            const ElfSection& s = elf_.sections()[i];
            // Only allocated PROGBITS or NOBITS sections with a nonzero size are placed.
            if ((s.flags & elf::shf_alloc) && (s.type == elf::sht_progbits || s.type == elf::sht_nobits) && s.size > 0) {
                order.push_back(i);
            }
        }
        // Stable, so sections at the same address keep file order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return elf_.sections()[a].addr < elf_.sections()[b].addr; });
        for (size_t i : order) {
            const ElfSection& s = elf_.sections()[i];
            // A NOBITS section with nothing placed before it falls through and becomes its own
            // section holding only bss.
            if (s.type == elf::sht_nobits && !ctx().sections.empty()) {
                SectionInfo& last = ctx().sections.back();
                uint64_t last_end = uint64_t(last.ram_addr) + last.size + last.bss_size;
                if (s.addr < last_end) {
                    throw std::runtime_error(fmt::format("section {} overlaps the section before it", s.name));
                }
                // The bss tail runs from the end of the previous data to the end of this section,
                // gap included: data at 0x80801000 of size 0x100 and bss at 0x80801110 of size
                // 0x20 give 0x30.
                last.bss_size = s.addr + s.size - (last.ram_addr + last.size);
                continue;
            }
            // Sections keep their distance from the first one in the binary, so one offset
            // maps addresses to binary offsets across sections, as jump tables need.
            if (!ctx().sections.empty()) {
                // E.g. first section at 0x80801000 and this one at 0x80801200: the binary is
                // padded with zeros to 0x200 bytes.
                uint64_t wanted = uint64_t(s.addr) - ctx().sections.front().ram_addr;
                // Refuses an address below the first section, one that would overlap bytes already
                // placed, or a gap over 64 MiB.
                if (s.addr < ctx().sections.front().ram_addr || wanted < out_.binary.size() || wanted > max_gap_bytes) {
                    throw std::runtime_error(fmt::format("section {} at 0x{:08X} does not follow the sections before it",
                                                         s.name, s.addr));
                }
                out_.binary.resize(wanted);
            }
            SectionInfo section;
            section.ram_addr = s.addr;
            // The offset in the binary where this section's bytes begin.
            section.rom_addr = static_cast<uint32_t>(out_.binary.size());
            section.name = s.name;
            section.relocatable = true;
            section.executable = (s.flags & elf::shf_execinstr) != 0;
            if (s.type == elf::sht_nobits) {
                section.bss_size = s.size;
            } else {
                section.size = s.size;
                auto bytes = elf_.contents(s);
                out_.binary.insert(out_.binary.end(), bytes.begin(), bytes.end());
            }
            // Later steps find a symbol's or relocation's mod section through this map, keyed by
            // ELF section index.
            mod_section_of_elf_[i] = static_cast<uint16_t>(ctx().sections.size());
            ctx().sections.push_back(std::move(section));
        }
        // One function list per section, sized only once the section list is final.
        ctx().section_functions.resize(ctx().sections.size());
    }

    void collect_functions() {
        // Keyed by address, so each address gives one function and functions are added in address
        // order.
        std::map<uint32_t, const ElfSymbol*> by_address;
        for (const ElfSymbol& sym : elf_.symbols()) {
            if (sym.type != elf::stt_func || sym.size == 0 || !mod_section_of_elf_.contains(sym.section)) {
                continue;
            }
            auto [it, inserted] = by_address.try_emplace(sym.value, &sym);
            // Of several symbols at one address, a non-local one replaces a local one; otherwise
            // the first seen is kept.
            if (!inserted && it->second->bind == 0 && sym.bind != 0) {
                it->second = &sym; // prefer the global name of an aliased function
            }
        }
        for (const auto& [address, sym] : by_address) {
            uint16_t section_index = mod_section_of_elf_.at(sym->section);
            const SectionInfo& section = ctx().sections[section_index];
            // Address and size must be word multiples so the copy below fills whole instruction
            // words.
            if (sym->size % 4 != 0 || address % 4 != 0) {
                throw std::runtime_error(fmt::format("function {} is not made of whole instructions", sym->name));
            }
            if (address < section.ram_addr || uint64_t(address) + sym->size > uint64_t(section.ram_addr) + section.size) {
                throw std::runtime_error(fmt::format("function {} lies outside its section", sym->name));
            }
            N64Tivra::FunctionInfo func;
            func.vram = address;
            func.rom = section.rom_addr + (address - section.ram_addr);
            func.name = sym->name;
            func.section_index = section_index;
            func.words.resize(sym->size / 4);
            // Raw bytes are copied from the binary, so the words keep the file's big-endian byte
            // order.
            std::copy_n(out_.binary.data() + func.rom, sym->size, reinterpret_cast<uint8_t*>(func.words.data()));
            size_t index = ctx().functions.size();
            ctx().section_functions[section_index].push_back(index);
            ctx().functions_by_vram[address].push_back(index);
            ctx().functions_by_name[func.name] = index;
            ctx().functions.push_back(std::move(func));
        }
    }

    // Returns the dependency's index, so names used by imports, events and callbacks need not also
    // appear in dependencies.
    size_t dependency(const std::string& name) { return ctx().add_dependency(name); }

    void link_names() {
        for (const std::string& name : desc_.dependencies) {
            dependency(name);
        }
        for (const ModDescription::Import& import : desc_.imports) {
            // Each index is taken before the add so it equals the entry's position in
            // import_symbols.
            if (import_index_.contains(import.name)) {
                throw std::runtime_error(fmt::format("import {} is listed twice", import.name));
            }
            import_index_[import.name] = ctx().import_symbols.size();
            ctx().add_import(import.name, dependency(import.dependency));
        }
        for (const std::string& event : desc_.events) {
            if (event_index_.contains(event)) {
                throw std::runtime_error(fmt::format("event {} is listed twice", event));
            }
            event_index_[event] = ctx().event_symbols.size();
            ctx().add_event(event);
        }
        for (const ModDescription::DependencyEvent& event : desc_.dependency_events) {
            size_t unused = 0;
            ctx().add_dependency_event(event.name, dependency(event.dependency), unused);
        }
        for (const ModDescription::BaseSection& base : desc_.base_sections) {
            // Maps a base section's vrom to its reference index; resolve_target can point
            // relocations into these sections.
            out_.base_sections[base.vrom] = static_cast<uint16_t>(ctx().reference_sections.size());
            ctx().reference_sections.push_back({base.vrom, base.vram, base.size, false});
        }
    }

    // Throws for an unknown name, so an export, callback, hook or replacement naming no function
    // stops the build.
    size_t function_named(const std::string& name) const {
        auto found = out_.context.functions_by_name.find(name);
        if (found == out_.context.functions_by_name.end()) {
            throw std::runtime_error(fmt::format("no function named {}", name));
        }
        return found->second;
    }

    // The address a relocated field refers to, from the linked contents.
    uint32_t target_address(const std::vector<ElfRelocation>& relocs, size_t k) const {
        const ElfRelocation& r = relocs[k];
        uint32_t word = elf_.word_at(r.offset);
        switch (r.type) {
        case r_mips_32: return word;
        // A jump keeps the top four bits of the delay slot's address: offset 0x80801000 and word
        // 0x0C200500 give 0x80000000 | 0x00801400 = 0x80801400.
        case r_mips_26: return ((r.offset + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
        // Pairs with the next LO16 of the same symbol; the low half is sign-extended, so HI 0x8081
        // with LO 0x8000 gives 0x80810000 + 0xFFFF8000 = 0x80808000.
        case r_mips_hi16:
            for (size_t j = k + 1; j < relocs.size(); j++) {
                if (relocs[j].type == r_mips_lo16 && relocs[j].symbol == r.symbol) {
                    return (word << 16) + static_cast<uint32_t>(int32_t(int16_t(elf_.word_at(relocs[j].offset))));
                }
            }
            break;
        case r_mips_lo16:
            // Searches backwards for the nearest HI16 of the same symbol.
            for (size_t j = k; j-- > 0;) {
                if (relocs[j].type == r_mips_hi16 && relocs[j].symbol == r.symbol) {
                    return (elf_.word_at(relocs[j].offset) << 16) + static_cast<uint32_t>(int32_t(int16_t(word)));
                }
            }
            break;
        default: break;
        }
        throw std::runtime_error(fmt::format("unpaired high/low relocation at 0x{:08X}", r.offset));
    }

    void collect_relocations(size_t elf_index, uint16_t mod_index) {
        std::vector<ElfRelocation> relocs = elf_.relocations_for(elf_index);
        SectionInfo& section = ctx().sections[mod_index];
        for (size_t k = 0; k < relocs.size(); k++) {
            const ElfRelocation& r = relocs[k];
            // Type 0 has no target, so it is skipped before any checks.
            if (r.type == r_mips_none) {
                continue;
            }
            if (r.symbol >= elf_.symbols().size()) {
                throw std::runtime_error(fmt::format("relocation at 0x{:08X} names a missing symbol", r.offset));
            }
            const ElfSymbol& sym = elf_.symbols()[r.symbol];
            // Checked after the symbol lookup so the message can name the symbol.
            if (r.type != r_mips_32 && r.type != r_mips_26 && r.type != r_mips_hi16 && r.type != r_mips_lo16) {
                throw std::runtime_error(
                    fmt::format("relocation type {} at 0x{:08X} ({}) is not supported", r.type, r.offset, sym.name));
            }
            // The field must lie in the section's data, not its bss tail.
            if (r.offset < section.ram_addr || uint64_t(r.offset) + 4 > uint64_t(section.ram_addr) + section.size) {
                throw std::runtime_error(fmt::format("relocation at 0x{:08X} lies outside {}", r.offset, section.name));
            }
            RelocInfo reloc;
            reloc.address = r.offset;
            reloc.type = r.type;
            // Imports and events match by name before the section check, so a symbol left
            // undefined or defined at a placeholder address still becomes a reference.
            if (auto import = import_index_.find(sym.name); import != import_index_.end()) {
                reloc.target_section = N64Tivra::section_import;
                reloc.symbol_index = static_cast<uint32_t>(import->second);
                reloc.reference = true;
            } else if (auto event = event_index_.find(sym.name); event != event_index_.end()) {
                reloc.target_section = N64Tivra::section_event;
                reloc.symbol_index = static_cast<uint32_t>(event->second);
                reloc.reference = true;
            } else if (sym.section == elf::shn_undef) {
                throw std::runtime_error(fmt::format("{} is undefined and neither an import nor an event", sym.name));
            } else {
                // The target is taken from the linked word rather than the symbol value, so any
                // addend already folded in by the linker is kept.
                resolve_target(reloc, target_address(relocs, k), sym.name);
            }
            section.relocs.push_back(reloc);
        }
        // Stable, so relocations at one address keep their order.
        std::stable_sort(section.relocs.begin(), section.relocs.end(),
                         [](const RelocInfo& a, const RelocInfo& b) { return a.address < b.address; });
    }

    // A section that holds the address, else one that ends exactly there (the address
    // just past an array).
    void resolve_target(RelocInfo& reloc, uint32_t address, const std::string& symbol) {
        // The first pass wants a section holding the address, bss included; the second accepts one
        // ending exactly there.
        for (bool at_end : {false, true}) {
            for (size_t i = 0; i < ctx().sections.size(); i++) {
                const SectionInfo& s = ctx().sections[i];
                uint64_t end = uint64_t(s.ram_addr) + s.size + s.bss_size;
                if (address >= s.ram_addr && (at_end ? address == end : address < end)) {
                    reloc.target_section = static_cast<uint16_t>(i);
                    reloc.target_offset = address - s.ram_addr;
                    return;
                }
            }
        }
        // Base-game sections are tried only after every mod section has failed, and only as
        // containers, never at their end.
        for (size_t i = 0; i < ctx().reference_sections.size(); i++) {
            const N64Tivra::ReferenceSection& s = ctx().reference_sections[i];
            if (address >= s.ram_addr && uint64_t(address) < uint64_t(s.ram_addr) + s.size) {
                reloc.target_section = static_cast<uint16_t>(i);
                reloc.target_offset = address - s.ram_addr;
                reloc.reference = true;
                return;
            }
        }
        throw std::runtime_error(fmt::format("relocation at 0x{:08X} targets 0x{:08X} ({}), which lies in no section",
                                             reloc.address, address, symbol));
    }

    void collect_exports_and_patches() {
        for (const std::string& name : desc_.exports) {
            // Exports are stored as function indices.
            ctx().exported_funcs.push_back(static_cast<uint32_t>(function_named(name)));
        }
        for (const ModDescription::Callback& callback : desc_.callbacks) {
            size_t event = 0;
            // The callback's event is registered as a dependency event, whose index comes back
            // through `event` for add_callback.
            ctx().add_dependency_event(callback.event, dependency(callback.dependency), event);
            ctx().add_callback(event, function_named(callback.function));
        }
        for (const ModDescription::Patch& hook : desc_.hooks) {
            ctx().hooks.push_back({static_cast<uint32_t>(function_named(hook.function)), hook.vrom, hook.vram,
                                   hook.flag ? 1u : 0u});
        }
        for (const ModDescription::Patch& replacement : desc_.replacements) {
            ctx().replacements.push_back({static_cast<uint32_t>(function_named(replacement.function)),
                                          replacement.vrom, replacement.vram, replacement.flag ? 1u : 0u});
        }
    }

    const ElfFile& elf_;
    const ModDescription& desc_;
    BuiltMod out_;
    std::map<size_t, uint16_t> mod_section_of_elf_;
    std::unordered_map<std::string, size_t> import_index_;
    std::unordered_map<std::string, size_t> event_index_;
};

} // namespace

// A fresh Builder per call, since build moves its result out.
BuiltMod build_mod(const ElfFile& elf, const ModDescription& description) { return Builder(elf, description).build(); }

} // namespace modtool
