/*
 * Keeps a stream of tagged byte records: append copies each payload onto the end of one shared
 * byte buffer and logs an entry with its kind, value, offset and length. find and getData then
 * recover a payload, and reset starts a new stream. It also orders call indices.
 */
#include "lumira/inspector/byte_stream_writer.h"

#include <cstring>
#include <tuple>

namespace Lumira {

ByteStreamWriter::ByteStreamWriter() {
    reset();
}

// Only the logical size and the entry list are cleared; the byte buffer keeps its length and is
// written over by later appends.
void ByteStreamWriter::reset() {
    size = 0;
    entries.clear();
}

void ByteStreamWriter::append(uint32_t kind, uint32_t value, const void *data, uint32_t count) {
    const uint32_t offset = size;
    size += count;
    // The buffer grows to half again the needed size, so repeated appends resize it rarely:
    // needing 100 bytes with 64 held resizes to 150.
    if (bytes.size() < size) {
        bytes.resize(uint64_t(size) * 3 / 2);
    }
    // An empty payload still gets an entry, at the current offset with length zero, and copies
    // nothing.
    if (count > 0) {
        std::memcpy(bytes.data() + offset, data, count);
    }
    entries.push_back({kind, value, offset, count});
}

// Searches newest first, so the latest matching entry wins. A match needs an equal value and a
// kind no greater than the one asked for.
const ByteStreamWriter::Entry *ByteStreamWriter::find(uint32_t kind, uint32_t value) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->value == value && it->kind <= kind) {
            return &*it;
        }
    }
    return nullptr;
}

const uint8_t *ByteStreamWriter::getData(const Entry &entry) const {
    return bytes.data() + entry.offset;
}

// Lexicographic: framebuffer pair first, then projection, then call.
bool CallIndices::operator<(const CallIndices &other) const {
    return std::tie(framebufferPairIndex, projectionIndex, callIndex) <
           std::tie(other.framebufferPairIndex, other.projectionIndex, other.callIndex);
}

} // namespace Lumira
