// Builds zip archives in memory for tests, including ZIP64 records and zstd entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zip::test {

struct WriterEntry {
    std::string name;
    std::vector<uint8_t> data;
    uint16_t method = 0; // 0 stored, 8 deflate, 93 zstd
    uint16_t unix_mode = 0; // when set, the entry is made on Unix with this mode (0120777 a link)
};

struct WriterOptions {
    bool zip64 = false;            // write every size and offset through ZIP64 records
    std::string comment;           // archive comment after the end record
    std::vector<uint8_t> prefix;   // bytes before the first local header
};

std::vector<uint8_t> write_zip(const std::vector<WriterEntry>& entries, const WriterOptions& options = {});
std::vector<uint8_t> bytes_of(const std::string& text);

} // namespace zip::test
