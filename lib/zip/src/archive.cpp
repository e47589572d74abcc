/*
 * Reads a zip archive held in a byte span, either supplied by the caller or mapped from a file,
 * and extracts its entries. parse finds the end-of-directory record by scanning back from the end,
 * follows the ZIP64 locator when one is present, and reads every central-directory record into
 * entries_ plus a name index. Extraction runs through entry_data, which checks the local header
 * and bounds the compressed bytes. It then goes through extract_to, which decodes stored, deflate
 * or zstd data in chunks, caps output at the declared size and checks the CRC. extract and read
 * are sinks built on top of it.
 */
#include "zip/archive.hpp"

#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <zlib.h>
#include <zstd.h>

namespace zip {

namespace {

constexpr uint32_t end_of_directory_signature = 0x06054B50;
constexpr uint32_t zip64_locator_signature = 0x07064B50;
constexpr uint32_t zip64_end_signature = 0x06064B50;
constexpr uint32_t directory_signature = 0x02014B50;
constexpr uint32_t local_header_signature = 0x04034B50;
constexpr uint16_t zip64_extra_id = 0x0001;

// These are the fixed sizes of the records before their variable-length fields; max_comment_size
// is the largest value a 16-bit comment length can hold.
constexpr size_t end_of_directory_size = 22;
constexpr size_t zip64_locator_size = 20;
constexpr size_t zip64_end_size = 56;
constexpr size_t directory_record_size = 46;
constexpr size_t local_header_size = 30;
constexpr size_t max_comment_size = 0xFFFF;
// Stored data reaches the sink in pieces of this size, and the deflate output buffer uses the same
// size.
constexpr size_t chunk_size = 64 * 1024;

// Little-endian reader over a bounded span; every read past the end fails instead of reading.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Written as size <= length - offset so that a huge offset plus size cannot wrap around, and
    // offset is tested first so the subtraction never underflows. E.g. with length 100, fits(90,
    // 10) is true and fits(90, 11) is false.
    bool fits(uint64_t offset, uint64_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }

    // The range must already have passed fits. Values are assembled low byte first, e.g. bytes
    // 0x34 0x12 give 0x1234.
    uint16_t u16(size_t offset) const { return uint16_t(bytes_[offset] | bytes_[offset + 1] << 8); }
    uint32_t u32(size_t offset) const { return uint32_t(u16(offset)) | uint32_t(u16(offset + 2)) << 16; }
    uint64_t u64(size_t offset) const { return uint64_t(u32(offset)) | uint64_t(u32(offset + 4)) << 32; }

    std::span<const uint8_t> bytes() const { return bytes_; }

private:
    std::span<const uint8_t> bytes_;
};

// Returns false so that a failing branch can simply return fail(...).
bool fail(std::string* error, const char* message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// Applies the ZIP64 extended-information field to the fields that overflowed 32 bits.
bool apply_zip64_extra(std::span<const uint8_t> extra, Entry& entry, bool wide_uncompressed, bool wide_compressed,
                       bool wide_offset) {
    // Walks the extra field as id/size blocks until it reaches the ZIP64 block. Its 8-byte values
    // appear only for the fields flagged wide, in the order uncompressed, compressed, offset; e.g.
    // with only the offset wide, the first 8 bytes are the offset.
    Reader r(extra);
    size_t pos = 0;
    while (r.fits(pos, 4)) {
        uint16_t id = r.u16(pos);
        uint16_t size = r.u16(pos + 2);
        pos += 4;
        // A block whose size runs past the extra field invalidates the whole field.
        if (!r.fits(pos, size)) {
            return false;
        }
        if (id == zip64_extra_id) {
            size_t field = pos;
            size_t end = pos + size;
            auto take = [&](uint64_t& value) {
                if (field + 8 > end) {
                    return false;
                }
                value = r.u64(field);
                field += 8;
                return true;
            };
            if (wide_uncompressed && !take(entry.uncompressed_size)) {
                return false;
            }
            if (wide_compressed && !take(entry.compressed_size)) {
                return false;
            }
            if (wide_offset && !take(entry.local_header_offset)) {
                return false;
            }
            return true;
        }
        pos += size;
    }
    // Without a ZIP64 block, this succeeds only if no field needed one.
    return !(wide_uncompressed || wide_compressed || wide_offset);
}

class Inflater {
public:
    // Negative window bits select raw deflate without a zlib header, which is how zip stores it.
    // ok_ stays false on failure so the destructor never ends an unstarted stream.
    Inflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// Feeds compressed input in pieces that fit zlib's 32-bit counters.
void feed(z_stream& stream, std::span<const uint8_t>& input) {
    // New input is handed over only once zlib has used up the previous piece. Input larger than
    // UINT32_MAX goes in several pieces, and the span advances past each piece given.
    if (stream.avail_in == 0 && !input.empty()) {
        size_t n = std::min<size_t>(input.size(), UINT32_MAX);
        stream.next_in = const_cast<Bytef*>(input.data());
        stream.avail_in = uInt(n);
        input = input.subspan(n);
    }
}

// What a first buffer may hold for compressed data of this size: deflate expands at most
// 1032 times; zstd may expand far more, so its buffer starts at the same bound and grows.
uint64_t largest_yield(Method method, size_t compressed_size) {
    // E.g. for 1000 compressed bytes, stored yields 1000, while deflate or zstd yields 1000 * 1032
    // + 64 = 1,032,064.
    constexpr uint64_t deflate_ratio = 1032;
    return method == Method::Stored ? compressed_size : uint64_t(compressed_size) * deflate_ratio + 64;
}

} // namespace

// Stored data is copied as is, so both sizes must match. Encrypted entries and any unknown method
// number are unsupported.
bool Entry::is_supported() const {
    if (is_encrypted()) {
        return false;
    }
    switch (Method(method)) {
    case Method::Stored:
        return compressed_size == uncompressed_size;
    case Method::Deflate:
    case Method::Zstd:
        return true;
    }
    return false;
}

Archive::~Archive() = default;

std::unique_ptr<Archive> Archive::open_memory(std::span<const uint8_t> bytes, std::string* error) {
    std::unique_ptr<Archive> archive(new Archive());
    archive->bytes_ = bytes;
    if (!archive->parse(error)) {
        return nullptr;
    }
    return archive;
}

std::unique_ptr<Archive> Archive::open_file(const std::filesystem::path& path, std::string* error) {
    auto file = std::make_unique<platform::MappedFile>(path);
    if (!file->is_open()) {
        fail(error, "cannot open or map the file");
        return nullptr;
    }
    std::unique_ptr<Archive> archive(new Archive());
    // The span is taken before the file moves into file_; moving the unique_ptr does not move the
    // mapping it owns.
    archive->bytes_ = {file->data(), file->size()};
    archive->file_ = std::move(file);
    if (!archive->parse(error)) {
        return nullptr;
    }
    return archive;
}

bool Archive::parse(std::string* error) {
    Reader r(bytes_);
    if (bytes_.size() < end_of_directory_size) {
        return fail(error, "too small to be a zip archive");
    }

    // The end-of-directory record sits before a comment of at most 64 KiB.
    size_t lowest = bytes_.size() > end_of_directory_size + max_comment_size
                        ? bytes_.size() - end_of_directory_size - max_comment_size
                        : 0;
    std::optional<size_t> eocd;
    // Scans backwards from the last position where a 22-byte record can start, down to lowest. The
    // first signature whose claimed comment still ends inside the file wins. E.g. for a 100-byte
    // file the first position tried is 78.
    for (size_t pos = bytes_.size() - end_of_directory_size + 1; pos-- > lowest;) {
        if (r.u32(pos) == end_of_directory_signature && pos + end_of_directory_size + r.u16(pos + 20) <= bytes_.size()) {
            eocd = pos;
            break;
        }
    }
    if (!eocd) {
        return fail(error, "no end of central directory record");
    }

    // Offsets 10, 12 and 16 give the total entry count, the directory size and the directory
    // offset.
    uint64_t count = r.u16(*eocd + 10);
    uint64_t directory_size = r.u32(*eocd + 12);
    uint64_t directory_offset = r.u32(*eocd + 16);
    if (r.u16(*eocd + 4) != 0 || r.u16(*eocd + 6) != 0) {
        return fail(error, "multi-disk archives are not supported");
    }

    // An all-ones value in any of these fields means the real value lives in the ZIP64 record.
    bool needs_zip64 = count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF;
    // The locator lies directly before the end-of-directory record, and its bytes 8 to 15 give the
    // ZIP64 record's offset. When a locator is present, its 64-bit values replace all three
    // fields, even ones that did not overflow.
    if (*eocd >= zip64_locator_size && r.u32(*eocd - zip64_locator_size) == zip64_locator_signature) {
        uint64_t record = r.u64(*eocd - zip64_locator_size + 8);
        if (!r.fits(record, zip64_end_size) || r.u32(size_t(record)) != zip64_end_signature) {
            return fail(error, "broken ZIP64 end of central directory record");
        }
        size_t z = size_t(record);
        count = r.u64(z + 32);
        directory_size = r.u64(z + 40);
        directory_offset = r.u64(z + 48);
    } else if (needs_zip64) {
        return fail(error, "missing ZIP64 end of central directory locator");
    }

    // This also keeps the size_t casts and the end computed below within the archive.
    if (!r.fits(directory_offset, directory_size)) {
        return fail(error, "central directory lies outside the archive");
    }
    // Each record takes at least 46 bytes: a count beyond that cannot be genuine.
    if (count > directory_size / directory_record_size) {
        return fail(error, "entry count does not fit the central directory");
    }

    // The reserve is therefore bounded by the directory's length: a 460-byte directory allows at
    // most 10 entries.
    entries_.reserve(size_t(count));
    size_t pos = size_t(directory_offset);
    size_t end = size_t(directory_offset + directory_size);
    for (uint64_t i = 0; i < count; i++) {
        if (pos + directory_record_size > end || r.u32(pos) != directory_signature) {
            return fail(error, "broken central directory record");
        }
        size_t name_size = r.u16(pos + 28);
        size_t extra_size = r.u16(pos + 30);
        size_t comment_size = r.u16(pos + 32);
        // The name, extra and comment lengths come from offsets 28, 30 and 32. The whole record
        // must end inside the directory before its name is copied.
        size_t record_size = directory_record_size + name_size + extra_size + comment_size;
        if (record_size > end - pos) {
            return fail(error, "central directory record runs past the directory");
        }

        Entry entry;
        entry.made_by = r.u16(pos + 4);
        entry.flags = r.u16(pos + 8);
        entry.method = r.u16(pos + 10);
        entry.crc32 = r.u32(pos + 16);
        entry.compressed_size = r.u32(pos + 20);
        entry.uncompressed_size = r.u32(pos + 24);
        entry.external_attributes = r.u32(pos + 38);
        entry.local_header_offset = r.u32(pos + 42);
        const uint8_t* name = bytes_.data() + pos + directory_record_size;
        entry.name.assign(reinterpret_cast<const char*>(name), name_size);

        // Only the fields that hold 0xFFFFFFFF are taken from the ZIP64 extra field; the others
        // keep their 32-bit values.
        bool wide_uncompressed = entry.uncompressed_size == 0xFFFFFFFF;
        bool wide_compressed = entry.compressed_size == 0xFFFFFFFF;
        bool wide_offset = entry.local_header_offset == 0xFFFFFFFF;
        if (wide_uncompressed || wide_compressed || wide_offset) {
            std::span<const uint8_t> extra = bytes_.subspan(pos + directory_record_size + name_size, extra_size);
            if (!apply_zip64_extra(extra, entry, wide_uncompressed, wide_compressed, wide_offset)) {
                return fail(error, "broken ZIP64 extended information");
            }
        }
        entries_.push_back(std::move(entry));
        pos += record_size;
    }

    // The index is built only after entries_ has stopped growing, because its string_view keys
    // point into the entries' names. A later duplicate overwrites the earlier mapping, which is
    // why the later entry wins in find.
    index_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); i++) {
        index_[entries_[i].name] = i;
    }
    return true;
}

const Entry* Archive::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::span<const uint8_t>> Archive::entry_data(const Entry& entry) const {
    Reader r(bytes_);
    if (!entry.is_supported() || !r.fits(entry.local_header_offset, local_header_size)) {
        return std::nullopt;
    }
    size_t header = size_t(entry.local_header_offset);
    if (r.u32(header) != local_header_signature) {
        return std::nullopt;
    }
    // The local header's own name and extra lengths, at offsets 26 and 28, decide where the data
    // starts, while its length comes from the directory entry. The sum is 64-bit, so it cannot
    // wrap before fits checks it.
    uint64_t start = entry.local_header_offset + local_header_size + r.u16(header + 26) + r.u16(header + 28);
    if (!r.fits(start, entry.compressed_size)) {
        return std::nullopt;
    }
    return bytes_.subspan(size_t(start), size_t(entry.compressed_size));
}

bool Archive::extract(const Entry& entry, std::span<uint8_t> destination) const {
    // The sink refuses any chunk that would overflow the destination, and the final comparison
    // catches output that stops short.
    if (destination.size() != entry.uncompressed_size) {
        return false;
    }
    size_t written = 0;
    bool ok = extract_to(entry, [&](std::span<const uint8_t> chunk) {
        if (chunk.size() > destination.size() - written) {
            return false;
        }
        std::memcpy(destination.data() + written, chunk.data(), chunk.size());
        written += chunk.size();
        return true;
    });
    return ok && written == destination.size();
}

std::optional<std::vector<uint8_t>> Archive::read(const Entry& entry, uint64_t max_size) const {
    std::optional<std::span<const uint8_t>> data = entry_data(entry);
    // The declared size is compared with max_size, which defaults to 2 GiB, before anything is
    // allocated.
    if (entry.uncompressed_size > max_size || !data) {
        return std::nullopt;
    }
    // The declared size is only trusted as far as the compressed data could honestly yield
    // it; beyond that the buffer grows as bytes arrive, so a forged size costs nothing.
    std::vector<uint8_t> out;
    try {
        // E.g. a deflate entry of 1000 compressed bytes that claims 4 GiB reserves only 1,032,064
        // bytes. If even the bound cannot be reserved, the catch leaves out empty and it grows as
        // data arrives.
        out.reserve(size_t(std::min(entry.uncompressed_size, largest_yield(Method(entry.method), data->size()))));
    } catch (const std::exception&) {
        // More than the host can hold at once: the data decides how far it grows.
    }
    // This sink never refuses; extract_to alone stops the output at the declared size.
    bool ok = extract_to(entry, [&out](std::span<const uint8_t> chunk) {
        out.insert(out.end(), chunk.begin(), chunk.end());
        return true;
    });
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<uint8_t>> Archive::read(std::string_view name, uint64_t max_size) const {
    const Entry* entry = find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return read(*entry, max_size);
}

bool Archive::extract_to(const Entry& entry, const ChunkSink& sink) const {
    std::optional<std::span<const uint8_t>> data = entry_data(entry);
    if (!data) {
        return false;
    }
    // The CRC runs over the output as it is emitted, so it is only known after the last chunk.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t produced = 0;
    // Hands one piece to the sink while keeping the running CRC and refusing excess output.
    auto emit = [&](const uint8_t* bytes, size_t size) {
        // Refuses any piece that would pass the declared size. E.g. with 100 declared and 90
        // produced, a 20-byte piece fails because 20 > 10. Since produced never exceeds the size,
        // the subtraction cannot underflow.
        if (size > entry.uncompressed_size - produced) {
            return false;
        }
        produced += size;
        // crc32 takes a 32-bit length, so a large piece is summed in several parts.
        for (size_t done = 0; done < size;) {
            uInt n = uInt(std::min<size_t>(size - done, UINT32_MAX));
            crc = crc32(crc, bytes + done, n);
            done += n;
        }
        // Empty output is counted into the CRC but never passed to the sink.
        return size == 0 || sink({bytes, size});
    };

    std::span<const uint8_t> input = *data;
    switch (Method(entry.method)) {
    case Method::Stored:
        while (!input.empty()) {
            size_t n = std::min(input.size(), chunk_size);
            if (!emit(input.data(), n)) {
                return false;
            }
            input = input.subspan(n);
        }
        break;
    case Method::Deflate: {
        Inflater inflater;
        if (!inflater.ok()) {
            return false;
        }
        z_stream& stream = inflater.stream();
        std::vector<uint8_t> buffer(chunk_size);
        int status = Z_OK;
        // Each round refills the input if needed, inflates into the 64 KiB buffer from its start
        // and emits whatever came out.
        while (status != Z_STREAM_END) {
            feed(stream, input);
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                return false;
            }
            size_t n = buffer.size() - stream.avail_out;
            if (!emit(buffer.data(), n)) {
                return false;
            }
            if (status == Z_OK && n == 0 && stream.avail_in == 0 && input.empty()) {
                return false; // the stream ended before its final block
            }
        }
        break;
    }
    case Method::Zstd: {
        // ZSTD_freeDStream releases the stream on every return path.
        std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
        if (!stream) {
            return false;
        }
        std::vector<uint8_t> buffer(ZSTD_DStreamOutSize());
        // The whole compressed span is given at once, because zstd's counters are size_t.
        ZSTD_inBuffer in{input.data(), input.size(), 0};
        size_t remaining_hint = 1;
        while (true) {
            ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
            remaining_hint = ZSTD_decompressStream(stream.get(), &out, &in);
            if (ZSTD_isError(remaining_hint) || !emit(buffer.data(), out.pos)) {
                return false;
            }
            // Stops only when a frame has ended and all input is used, so concatenated frames all
            // decode.
            if (remaining_hint == 0 && in.pos == in.size) {
                break;
            }
            // A full output buffer may still have more to flush, so the loop goes round again.
            // Spare room with no input left means the decoder has nothing more to give.
            if (in.pos == in.size && out.pos < out.size) {
                return false; // input used up in the middle of a frame
            }
        }
        break;
    }
    default:
        return false;
    }
    // Both checks are needed: emit stops excess output but not output that stops short, and the
    // CRC catches corrupted bytes of the right length.
    return produced == entry.uncompressed_size && uint32_t(crc) == entry.crc32;
}

// Splits the name on both separators and rebuilds it part by part. Empty and '.' parts are
// dropped, while '..', a ':' or an embedded NUL rejects the name. E.g. "a//./b\\c" gives
// root/a/b/c, "a/../b" gives nullopt, and "./" gives nullopt because nothing remains.
std::optional<std::filesystem::path> resolve_entry_path(const std::filesystem::path& root, std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return std::nullopt;
    }
    std::filesystem::path relative;
    size_t start = 0;
    // Looping while start <= size lets a trailing separator yield one last empty part, which is
    // then dropped.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view part = name.substr(start, end - start);
        if (part == ".." || part.find(':') != std::string_view::npos || part.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            relative /= std::string(part);
        }
        start = end + 1;
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return root / relative;
}

} // namespace zip
