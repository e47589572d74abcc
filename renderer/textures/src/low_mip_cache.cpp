/*
 * Walks the cache file entry by entry, checking each header, mip table and path before trusting
 * any number in it. It records where each mip's data lies instead of copying it. An entry begins
 * right after the previous entry's last mip, so one bad entry stops the whole parse. A file of
 * zero bytes gives an empty list, not a failure.
 */
#include "lumira/textures/low_mip_cache.h"

#include <algorithm>
#include <cstring>

namespace Lumira {

namespace {

// No bounds check: every caller has already made sure four bytes remain at offset.
uint32_t readU32(std::span<const uint8_t> bytes, uint64_t offset) {
    const uint8_t* p = bytes.data() + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Seven u32 fields: magic, version, width, height, format, mip count and path length.
constexpr uint64_t EntryHeaderSize = 28;
constexpr uint32_t MaxVersion = 3;

std::optional<std::vector<LowMipCacheEntry>> fail(std::string* error, uint64_t offset, const std::string& what) {
    if (error != nullptr) {
        *error = "Low mip cache entry at byte " + std::to_string(offset) + ": " + what;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<LowMipCacheEntry>> parseLowMipCache(std::span<const uint8_t> bytes, std::string* error) {
    std::vector<LowMipCacheEntry> entries;
    const uint64_t size = bytes.size();
    uint64_t offset = 0;
    while (offset < size) {
        const uint64_t start = offset;
        if (size - offset < EntryHeaderSize) {
            return fail(error, start, "header is cut short.");
        }
        if (std::memcmp(bytes.data() + offset, "LOMC", 4) != 0 || readU32(bytes, offset + 4) > MaxVersion) {
            return fail(error, start, "bad magic or version.");
        }
        LowMipCacheEntry entry;
        entry.width = readU32(bytes, offset + 8);
        entry.height = readU32(bytes, offset + 12);
        entry.format = readU32(bytes, offset + 16);
        const uint64_t mipCount = readU32(bytes, offset + 20);
        const uint64_t pathLength = readU32(bytes, offset + 24);
        if (dxgiFormatInfo(entry.format).blockSize == 0) {
            return fail(error, start, "unsupported format " + std::to_string(entry.format) + ".");
        }
        if (entry.width == 0 || entry.height == 0 || entry.width > MaxReplacementDimension ||
            entry.height > MaxReplacementDimension || mipCount == 0 ||
            mipCount > fullMipCount(entry.width, entry.height)) {
            return fail(error, start, "dimensions or mip count out of range.");
        }
        offset += EntryHeaderSize;
        // Checked by subtraction so no sum can wrap. mipCount is at most fullMipCount here, so 8 *
        // mipCount stays small.
        if (size - offset < 8 * mipCount || size - offset - 8 * mipCount < pathLength) {
            return fail(error, start, "mip table or path reaches past the end of the file.");
        }
        const uint64_t tableOffset = offset;
        offset += 8 * mipCount;
        entry.relativePath.assign(reinterpret_cast<const char*>(bytes.data() + offset), pathLength);
        std::replace(entry.relativePath.begin(), entry.relativePath.end(), '\\', '/');
        offset += pathLength;

        for (uint32_t i = 0; i < mipCount; i++) {
            ReplacementMip mip;
            mip.width = std::max(1u, entry.width >> i);
            mip.height = std::max(1u, entry.height >> i);
            mip.size = readU32(bytes, tableOffset + 4 * i);
            mip.rowPitch = readU32(bytes, tableOffset + 4 * (mipCount + i));
            uint32_t packedPitch = 0;
            const uint64_t packedSize = mipByteSize(entry.format, mip.width, mip.height, &packedPitch);
            // The row count of the packed layout. For example, a packed pitch of 128 with 16 rows
            // needs a stored pitch of at least 256, the first multiple of 256 not below 128, and a
            // size of at least 256 * 16 = 4096.
            const uint64_t rows = packedSize / packedPitch;
            if (mip.rowPitch % LowMipCacheRowAlignment != 0 || mip.rowPitch < packedPitch ||
                uint64_t(mip.rowPitch) * rows > mip.size) {
                return fail(error, start, "mip " + std::to_string(i) + " rows do not fit its data.");
            }
            // Rounds up to a 512-byte boundary counted from the start of the file: 1000 becomes
            // 1024, and 1024 stays.
            offset = (offset + LowMipCacheAlignment - 1) / LowMipCacheAlignment * LowMipCacheAlignment;
            // offset > size is tested first, so the subtraction cannot wrap when the padding ran
            // past the end.
            if (offset > size || size - offset < mip.size) {
                return fail(error, start, "mip " + std::to_string(i) + " reaches past the end of the file.");
            }
            mip.offset = offset;
            offset += mip.size;
            entry.mips.push_back(mip);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace Lumira
