// The mod symbol file "mod_syms.bin" (format version 1): reader, writer and the
// bounds-checked record view the reader is built on.
#pragma once

#include <N64Tivra/symbol_context.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace N64Tivra {

enum class SymbolFileResult {
    Ok = 0,
    BadMagic = 1,
    BadVersion = 2,
    ParseFailed = 3,
    CodeOutOfRange = 4,
};

// Maps a base-game section's vrom to its section index.
using BaseSectionMap = std::unordered_map<uint32_t, uint16_t>;

// Reads the symbol file, copies each function's words out of the binary file and keeps the
// binary file as the context's code image. On any failure the context is left empty.
SymbolFileResult read_symbol_file(std::span<const uint8_t> symbol_file, std::span<const uint8_t> binary_file,
                                  const BaseSectionMap& base_sections, SymbolContext& context_out);

// Parses everything after the magic and version into the context.
bool parse_symbol_file_v1(std::span<const uint8_t> file, const BaseSectionMap& base_sections,
                          SymbolContext& context);

// The file bytes for the context, or an empty vector after an internal error.
std::vector<uint8_t> write_symbol_file(const SymbolContext& context);

// The address of count records of record_size bytes at the cursor, advancing the
// cursor; nullptr (cursor unchanged) when they would run past the end.
const uint8_t* read_records(std::span<const uint8_t> file, size_t& cursor, size_t count, size_t record_size);

inline constexpr char symbol_file_magic[8] = {'N', '6', '4', 'T', 'S', 'Y', 'M', 'S'};
inline constexpr uint32_t symbol_file_version = 1;

} // namespace N64Tivra
