/*
 * Parses a 32-bit big-endian MIPS ELF held in an owned byte vector, all inside the constructor:
 * header checks, the section header table, section names from the name string table, then the
 * symbols of the first SYMTAB. Every multi-byte read goes through be32 or be16, which throw on
 * reading past the end, so truncated or lying input becomes a std::runtime_error. contents,
 * relocations_for and word_at then read the stored bytes; sections_ keeps ELF section order, so
 * its indices match the info field that relocations_for compares against.
 */
#include "elf_file.hpp"

#include <stdexcept>

#include <fmt/format.h>

namespace modtool {

namespace {

// Reads four big-endian bytes, e.g. 12 34 56 78 gives 0x12345678; at + 4 is computed in 64 bits so
// an offset near 2^32 cannot wrap past the check.
uint32_t be32(std::span<const uint8_t> bytes, uint64_t at) {
    if (at + 4 > bytes.size()) {
        throw std::runtime_error(fmt::format("ELF file truncated at offset 0x{:X}", at));
    }
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           uint32_t(bytes[at + 3]);
}

uint16_t be16(std::span<const uint8_t> bytes, uint64_t at) {
    if (at + 2 > bytes.size()) {
        throw std::runtime_error(fmt::format("ELF file truncated at offset 0x{:X}", at));
    }
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Stops at a NUL or the end of the table; an offset past the end gives an empty name rather than
// an error.
std::string string_at(std::span<const uint8_t> table, uint32_t offset) {
    std::string out;
    for (uint64_t i = offset; i < table.size() && table[i] != 0; i++) {
        out.push_back(static_cast<char>(table[i]));
    }
    return out;
}

} // namespace

ElfFile::ElfFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    std::span<const uint8_t> b(bytes_);
    // 52 bytes is the 32-bit ELF header, so the fixed header fields read below lie within it.
    if (b.size() < 52 || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') {
        throw std::runtime_error("not an ELF file");
    }
    // Byte 4 is the file class (1 = 32-bit) and byte 5 the data encoding (2 = big-endian).
    if (b[4] != 1 || b[5] != 2) {
        throw std::runtime_error("not a 32-bit big-endian ELF file");
    }
    // The machine field at offset 18 must be 8, MIPS.
    if (be16(b, 18) != 8) {
        throw std::runtime_error("not a MIPS ELF file");
    }
    uint32_t shoff = be32(b, 32);
    uint16_t shentsize = be16(b, 46);
    uint16_t shnum = be16(b, 48);
    uint16_t shstrndx = be16(b, 50);
    // Each header is read up to offset 40, so smaller entries are refused; shnum 0 also fails here
    // because no shstrndx can be below it.
    if (shentsize < 40 || shstrndx >= shnum) {
        throw std::runtime_error("malformed ELF section header table");
    }
    std::vector<uint32_t> name_offsets;
    for (uint16_t i = 0; i < shnum; i++) {
        // Computed in 64 bits; entries longer than 40 bytes are stepped over whole.
        uint64_t at = uint64_t(shoff) + uint64_t(i) * shentsize;
        ElfSection s;
        name_offsets.push_back(be32(b, at));
        s.type = be32(b, at + 4);
        s.flags = be32(b, at + 8);
        s.addr = be32(b, at + 12);
        s.offset = be32(b, at + 16);
        s.size = be32(b, at + 20);
        s.link = be32(b, at + 24);
        s.info = be32(b, at + 28);
        s.entry_size = be32(b, at + 36);
        // NOBITS sections take no file bytes, so only the others are bounded; this keeps the
        // subspan in contents inside the file.
        if (s.type != elf::sht_nobits && uint64_t(s.offset) + s.size > b.size()) {
            throw std::runtime_error(fmt::format("ELF section {} lies outside the file", i));
        }
        sections_.push_back(s);
    }
    // Names are resolved only after every header is read, because the name table is itself one of
    // the sections.
    std::span<const uint8_t> names = contents(sections_[shstrndx]);
    for (size_t i = 0; i < sections_.size(); i++) {
        sections_[i].name = string_at(names, name_offsets[i]);
    }
    for (const ElfSection& s : sections_) {
        if (s.type != elf::sht_symtab) {
            continue;
        }
        if (s.link >= sections_.size() || s.entry_size < 16) {
            throw std::runtime_error("malformed ELF symbol table");
        }
        std::span<const uint8_t> strings = contents(sections_[s.link]);
        // Only whole 16-byte entries are read, stepped by entry_size; the null symbol at index 0
        // is kept so relocation symbol indices match positions.
        for (uint64_t at = s.offset; at + 16 <= uint64_t(s.offset) + s.size; at += s.entry_size) {
            ElfSymbol sym;
            sym.name = string_at(strings, be32(b, at));
            sym.value = be32(b, at + 4);
            sym.size = be32(b, at + 8);
            // The info byte holds the type in its low nibble and the binding in its high nibble.
            sym.type = b[at + 12] & 0xF;
            sym.bind = b[at + 12] >> 4;
            sym.section = be16(b, at + 14);
            symbols_.push_back(sym);
        }
        // Only the first symbol table is read.
        break;
    }
}

std::span<const uint8_t> ElfFile::contents(const ElfSection& section) const {
    if (section.type == elf::sht_nobits) {
        return {};
    }
    return std::span<const uint8_t>(bytes_).subspan(section.offset, section.size);
}

// Collects from every REL section whose info names `index`; a RELA section for it throws instead.
// Each entry is 8 bytes, and info 0x00000305 gives symbol 3, type 5.
std::vector<ElfRelocation> ElfFile::relocations_for(size_t index) const {
    std::vector<ElfRelocation> out;
    for (const ElfSection& s : sections_) {
        if (s.info != index || (s.type != elf::sht_rel && s.type != elf::sht_rela)) {
            continue;
        }
        if (s.type == elf::sht_rela) {
            throw std::runtime_error(fmt::format("RELA relocations ({}) are not supported", s.name));
        }
        for (uint64_t at = s.offset; at + 8 <= uint64_t(s.offset) + s.size; at += 8) {
            uint32_t info = be32(bytes_, at + 4);
            out.push_back({be32(bytes_, at), info >> 8, static_cast<uint8_t>(info & 0xFF)});
        }
    }
    return out;
}

// Searches only allocated PROGBITS sections and needs all four bytes inside one, so an address in
// bss or straddling a section end throws.
uint32_t ElfFile::word_at(uint32_t address) const {
    for (const ElfSection& s : sections_) {
        if (s.type == elf::sht_progbits && (s.flags & elf::shf_alloc) && address >= s.addr &&
            uint64_t(address) + 4 <= uint64_t(s.addr) + s.size) {
            return be32(bytes_, uint64_t(s.offset) + (address - s.addr));
        }
    }
    throw std::runtime_error(fmt::format("no section holds the word at 0x{:08X}", address));
}

} // namespace modtool
