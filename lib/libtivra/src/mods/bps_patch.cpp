#include "tivra/mods/bps_patch.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tivra::mods {

namespace {

// The largest target a patch may build: far above any console image, far below what would
// exhaust the host, so a hostile length cannot make the applier allocate without bound.
constexpr uint64_t max_target_size = uint64_t{1} << 30;
constexpr size_t checksum_bytes = 12;

class PatchReader {
public:
    explicit PatchReader(std::span<const uint8_t> patch) : patch_(patch) {}

    size_t position() const { return position_; }
    size_t remaining() const { return patch_.size() - position_; }

    // BPS variable-length number; unsigned 64-bit arithmetic that wraps.
    std::optional<uint64_t> number() {
        uint64_t value = 0;
        uint64_t scale = 1;
        while (position_ < patch_.size()) {
            uint8_t b = patch_[position_++];
            value += uint64_t(b & 0x7F) * scale;
            if (b & 0x80) {
                return value;
            }
            scale <<= 7;
            value += scale;
        }
        return std::nullopt;
    }

    std::optional<uint64_t> signed_offset() {
        std::optional<uint64_t> n = number();
        if (!n) {
            return std::nullopt;
        }
        uint64_t magnitude = *n >> 1;
        return (*n & 1) ? uint64_t(0) - magnitude : magnitude;
    }

    bool skip(uint64_t count) {
        if (count > remaining()) {
            position_ = patch_.size();
            return false;
        }
        position_ += size_t(count);
        return true;
    }

    std::optional<std::span<const uint8_t>> take(uint64_t count) {
        if (count > remaining()) {
            return std::nullopt;
        }
        std::span<const uint8_t> bytes = patch_.subspan(position_, size_t(count));
        position_ += size_t(count);
        return bytes;
    }

private:
    std::span<const uint8_t> patch_;
    size_t position_ = 0;
};

// Appends `length` bytes read from `from` onwards as if one at a time, so a copy that
// overlaps its own output repeats the pattern before it. Each pass copies everything
// between `from` and the end, doubling the run until the length is reached.
void copy_within_target(std::vector<uint8_t>& target, size_t from, size_t length) {
    size_t end = target.size();
    target.resize(end + length);
    while (length > 0) {
        const size_t run = std::min(length, end - from);
        std::memcpy(target.data() + end, target.data() + from, run);
        end += run;
        length -= run;
    }
}

// Whether [start, start + length) lies within size, without wrapping.
bool within(uint64_t start, uint64_t length, uint64_t size) {
    return start <= size && length <= size - start;
}

} // namespace

BpsPatchResult apply_bps_patch(std::span<const uint8_t> source, std::span<const uint8_t> patch,
                               std::vector<uint8_t>& target) {
    if (patch.size() < 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) {
        return BpsPatchResult::InvalidPatch;
    }
    PatchReader reader(patch);
    reader.skip(4);
    std::optional<uint64_t> source_size = reader.number();
    std::optional<uint64_t> target_size = reader.number();
    std::optional<uint64_t> metadata_size = reader.number();
    if (!source_size || !target_size || !metadata_size) {
        return BpsPatchResult::InvalidPatch;
    }
    reader.skip(*metadata_size);
    if (reader.remaining() == 0) {
        return BpsPatchResult::InvalidPatch;
    }
    if (*source_size != source.size()) {
        return BpsPatchResult::SourceSizeMismatch;
    }
    if (*target_size > max_target_size) {
        return BpsPatchResult::InvalidPatch;
    }

    // Room for what reads from the source and the patch can yield; runs repeated by target
    // copies grow the buffer as they are written, so a patch that fails early costs little.
    std::vector<uint8_t> work;
    work.reserve(size_t(std::min<uint64_t>(*target_size, uint64_t(source.size()) + patch.size())));
    uint64_t source_cursor = 0;
    uint64_t target_cursor = 0;
    size_t actions_end = patch.size() >= checksum_bytes ? patch.size() - checksum_bytes : 0;

    while (reader.position() < actions_end) {
        std::optional<uint64_t> command = reader.number();
        if (!command) {
            return BpsPatchResult::InvalidPatch;
        }
        uint64_t length = (*command >> 2) + 1;
        // Nothing may be written past the declared target size.
        if (!within(work.size(), length, *target_size)) {
            return BpsPatchResult::InvalidPatch;
        }
        switch (*command & 3) {
        case 0: { // source read
            uint64_t at = work.size();
            if (!within(at, length, source.size())) {
                return BpsPatchResult::InvalidPatch;
            }
            work.insert(work.end(), source.begin() + std::ptrdiff_t(at), source.begin() + std::ptrdiff_t(at + length));
            break;
        }
        case 1: { // target read
            std::optional<std::span<const uint8_t>> bytes = reader.take(length);
            if (!bytes) {
                return BpsPatchResult::InvalidPatch;
            }
            work.insert(work.end(), bytes->begin(), bytes->end());
            break;
        }
        case 2: { // source copy
            std::optional<uint64_t> offset = reader.signed_offset();
            if (!offset) {
                return BpsPatchResult::InvalidPatch;
            }
            source_cursor += *offset;
            if (!within(source_cursor, length, source.size())) {
                return BpsPatchResult::InvalidPatch;
            }
            work.insert(work.end(), source.begin() + std::ptrdiff_t(source_cursor),
                        source.begin() + std::ptrdiff_t(source_cursor + length));
            source_cursor += length;
            break;
        }
        case 3: { // target copy
            std::optional<uint64_t> offset = reader.signed_offset();
            if (!offset) {
                return BpsPatchResult::InvalidPatch;
            }
            target_cursor += *offset;
            if (target_cursor >= work.size()) {
                return BpsPatchResult::InvalidPatch;
            }
            copy_within_target(work, size_t(target_cursor), size_t(length));
            target_cursor += length;
            break;
        }
        }
    }
    if (work.size() != *target_size) {
        return BpsPatchResult::InvalidPatch;
    }

    // Source, target and patch checksums: read, not compared.
    if (!reader.take(checksum_bytes) || reader.remaining() != 0) {
        return BpsPatchResult::InvalidPatch;
    }
    target = std::move(work);
    return BpsPatchResult::Good;
}

} // namespace tivra::mods
