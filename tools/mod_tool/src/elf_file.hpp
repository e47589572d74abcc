// A bounds-checked reader of the 32-bit big-endian MIPS ELF executables the mod tool
// takes: sections, symbols and REL relocations.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modtool {

struct ElfSection {
    std::string name;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t addr = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t link = 0;
    uint32_t info = 0;
    uint32_t entry_size = 0;
};

struct ElfSymbol {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t type = 0; // STT_*
    uint8_t bind = 0;
    uint16_t section = 0;
};

struct ElfRelocation {
    uint32_t offset = 0; // address of the relocated field
    uint32_t symbol = 0; // index into the symbol table
    uint8_t type = 0;
};

namespace elf {
inline constexpr uint32_t sht_progbits = 1;
inline constexpr uint32_t sht_symtab = 2;
inline constexpr uint32_t sht_nobits = 8;
inline constexpr uint32_t sht_rel = 9;
inline constexpr uint32_t sht_rela = 4;
inline constexpr uint32_t shf_alloc = 2;
inline constexpr uint32_t shf_execinstr = 4;
inline constexpr uint8_t stt_func = 2;
inline constexpr uint16_t shn_undef = 0;
inline constexpr uint16_t shn_abs = 0xFFF1;
} // namespace elf

class ElfFile {
public:
    // Parses the file; throws std::runtime_error with a description of the first fault.
    explicit ElfFile(std::vector<uint8_t> bytes);

    const std::vector<ElfSection>& sections() const { return sections_; }
    const std::vector<ElfSymbol>& symbols() const { return symbols_; }
    // The relocations that apply to section `index`, in file order.
    std::vector<ElfRelocation> relocations_for(size_t index) const;
    std::span<const uint8_t> contents(const ElfSection& section) const;
    // The big-endian word at a virtual address inside a PROGBITS section.
    uint32_t word_at(uint32_t address) const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;
};

} // namespace modtool
