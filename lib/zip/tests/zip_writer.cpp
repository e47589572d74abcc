/*
 * Builds zip archives in a byte vector for tests. Each entry is compressed and written as a local
 * header followed by its data, while a matching central directory record is collected in a
 * separate buffer. After the last entry the directory is appended, then with zip64 the ZIP64 end
 * record and its locator, and last the end of central directory record with the comment. Offsets
 * are taken from the output size, so the prefix is counted in each of them, and all integers are
 * little-endian.
 */
#include "zip_writer.hpp"

#include <stdexcept>
#include <zlib.h>
#include <zstd.h>

namespace zip::test {

namespace {

// Low byte first, so 0x1234 is written as 0x34 then 0x12; bits above 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

// Method 0 returns the data unchanged and 93 uses zstd at level 3; every other method value is
// deflated.
std::vector<uint8_t> compress(const WriterEntry& entry) {
    if (entry.method == 0) {
        return entry.data;
    }
    if (entry.method == 93) {
        // ZSTD_compressBound is the worst-case output size, so a single call fits, and the vector
        // is then shrunk to the bytes written.
        std::vector<uint8_t> out(ZSTD_compressBound(entry.data.size()));
        size_t n = ZSTD_compress(out.data(), out.size(), entry.data.data(), entry.data.size(), 3);
        out.resize(n);
        return out;
    }
    z_stream s{};
    // Negative window bits give raw deflate with no zlib header or trailer, as zip method 8 stores
    // it. deflateBound sizes the buffer for one Z_FINISH call, so any result other than
    // Z_STREAM_END is treated as failure.
    deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&s, uLong(entry.data.size())));
    s.next_in = const_cast<Bytef*>(entry.data.data());
    s.avail_in = uInt(entry.data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

} // namespace

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> write_zip(const std::vector<WriterEntry>& entries, const WriterOptions& options) {
    std::vector<uint8_t> out = options.prefix;
    std::vector<uint8_t> directory;
    for (const WriterEntry& entry : entries) {
        std::vector<uint8_t> packed = compress(entry);
        // The CRC covers the uncompressed data, not the packed bytes.
        uint32_t crc = uint32_t(crc32(0, entry.data.data(), uInt(entry.data.size())));
        uint64_t offset = out.size();
        // In zip64 mode every 32-bit size and offset field holds 0xFFFFFFFF, which tells a reader
        // to take the value from the ZIP64 extra field.
        uint32_t wide = options.zip64 ? 0xFFFFFFFF : 0;

        put32(out, 0x04034B50);
        put16(out, options.zip64 ? 45 : 20);
        put16(out, 0);
        put16(out, entry.method);
        put32(out, 0);
        put32(out, crc);
        put32(out, options.zip64 ? wide : uint32_t(packed.size()));
        put32(out, options.zip64 ? wide : uint32_t(entry.data.size()));
        put16(out, uint16_t(entry.name.size()));
        // 20 = a 4-byte field header (id 1, length 16) plus two 8-byte sizes, uncompressed first.
        put16(out, options.zip64 ? 20 : 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        if (options.zip64) {
            put16(out, 1);
            put16(out, 16);
            put64(out, entry.data.size());
            put64(out, packed.size());
        }
        out.insert(out.end(), packed.begin(), packed.end());

        put32(directory, 0x02014B50);
        // 0x0300 in the high byte of version made by marks Unix, which gives the external
        // attributes their meaning as a mode.
        put16(directory, entry.unix_mode != 0 ? 0x0300 | 45 : 45);
        put16(directory, options.zip64 ? 45 : 20);
        put16(directory, 0);
        put16(directory, entry.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, options.zip64 ? wide : uint32_t(packed.size()));
        put32(directory, options.zip64 ? wide : uint32_t(entry.data.size()));
        put16(directory, uint16_t(entry.name.size()));
        // 28 = a 4-byte field header plus 24 bytes: both sizes and the local header offset.
        put16(directory, options.zip64 ? 28 : 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode sits in the high 16 bits of the external attributes, and is zero when no
        // mode is given.
        put32(directory, uint32_t(entry.unix_mode) << 16);
        put32(directory, options.zip64 ? wide : uint32_t(offset));
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
        if (options.zip64) {
            put16(directory, 1);
            put16(directory, 24);
            put64(directory, entry.data.size());
            put64(directory, packed.size());
            put64(directory, offset);
        }
    }

    uint64_t directory_offset = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    // The size field 44 counts the record after its first 12 bytes. The locator that follows holds
    // the record's offset and a disk count of 1.
    if (options.zip64) {
        uint64_t record = out.size();
        put32(out, 0x06064B50);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries.size());
        put64(out, entries.size());
        put64(out, directory.size());
        put64(out, directory_offset);
        put32(out, 0x07064B50);
        put32(out, 0);
        put64(out, record);
        put32(out, 1);
    }
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // In zip64 mode the counts, directory size and offset are saturated, so a reader must use the
    // ZIP64 record.
    put16(out, options.zip64 ? 0xFFFF : uint16_t(entries.size()));
    put16(out, options.zip64 ? 0xFFFF : uint16_t(entries.size()));
    put32(out, options.zip64 ? 0xFFFFFFFF : uint32_t(directory.size()));
    put32(out, options.zip64 ? 0xFFFFFFFF : uint32_t(directory_offset));
    // The comment follows the fixed 22 bytes of the end record, its length in 16 bits.
    put16(out, uint16_t(options.comment.size()));
    out.insert(out.end(), options.comment.begin(), options.comment.end());
    return out;
}

} // namespace zip::test
