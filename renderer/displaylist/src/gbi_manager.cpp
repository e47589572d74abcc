/*
 * Identifies the running microcode by hashing its text and data segments in RDRAM against a
 * database sorted by size, then takes the GBI info that both matches name. Each id's handler table
 * is built once, on first use: RDP commands first, then the family's. The flags from the chosen
 * info are copied in on every lookup. When nothing matches, the manager prints a name found in the
 * data segment and, for some version 2 names, sizes read from fixed offsets.
 */
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "lumira/displaylist/gbi.h"

namespace Lumira {

namespace {

void fillFamily(GBI &gbi, GBIId id) {
    switch (id) {
    case GBIId::F3D:
    case GBIId::F3DVariantA:
    case GBIId::F3DVariantB:
    case GBIId::F3DVariantC:
    // Every F3D variant and L3D share one setup, which reads gbi.id itself to choose their
    // differing forms. Ids with no case keep only the RDP entries.
    case GBIId::L3D: GBI_F3D::setup(gbi); break;
    case GBIId::F3DEX: GBI_F3DEX::setup(gbi); break;
    case GBIId::F3DEX2:
    case GBIId::F3DZEX2:
    case GBIId::L3DEX2: GBI_F3DEX2::setup(gbi); break;
    case GBIId::S2DEX: GBI_S2DEX::setup(gbi); break;
    case GBIId::S2DEX2: GBI_S2DEX2::setup(gbi); break;
    default: break;
    }
}

// Console-order reads of the data segment (bytes at offset XOR 3, halfwords at XOR 2).
uint32_t consoleWord(const uint8_t *segment, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, segment + offset, 4);
    return value;
}

uint16_t consoleHalf(const uint8_t *segment, uint32_t offset) {
    uint16_t value;
    // Offset 0x414 reads the two bytes at 0x416.
    std::memcpy(&value, segment + (offset ^ 2), 2);
    return value;
}

} // namespace

GBIManager::GBIManager(GBIDatabase source) : database(std::move(source)) {
    const auto bySize = [](const GBIDatabaseEntry &a, const GBIDatabaseEntry &b) { return a.size < b.size; };
    // Ascending size lets matchSegment grow a single hash through the entries. Stable sorting
    // keeps database order among entries of equal size.
    std::stable_sort(database.text.begin(), database.text.end(), bySize);
    std::stable_sort(database.data.begin(), database.data.end(), bySize);
}

int32_t GBIManager::matchSegment(const std::vector<GBIDatabaseEntry> &entries, const uint8_t *segment,
                                 uint32_t available) {
    // Hashes incrementally: each entry's digest covers its first size bytes, and entries of equal
    // size reuse the same digest. Because the entries are sorted, the last match is the longest
    // matching prefix. Empty entries, or no match, give -1.
    XXH3_state_t *hashState = XXH3_createState();
    XXH3_64bits_reset(hashState);
    uint32_t hashed = 0;
    uint64_t digest = 0;
    int32_t match = -1;
    for (size_t i = 0; i < entries.size(); i++) {
        const GBIDatabaseEntry &entry = entries[i];
        // A segment cut off by the end of emulated memory matches no longer entry.
        if (entry.size > available) {
            break;
        }
        if (entry.size > hashed) {
            XXH3_64bits_update(hashState, segment + hashed, entry.size - hashed);
            digest = XXH3_64bits_digest(hashState);
            hashed = entry.size;
        }
        if (digest == entry.hash) {
            match = int32_t(i);
        }
        // A probe entry prints the digest and size of the prefix hashed so far, which need not
        // match its own.
        if (entry.hash == GBIDatabase::ProbeHash) {
            std::printf("HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(digest), hashed);
        }
    }
    XXH3_freeState(hashState);
    return match;
}

GBI *GBIManager::getGBIForRDRAM(const uint8_t *rdram, uint32_t rdramSize, uint32_t textAddress,
                                uint32_t dataAddress) {
    // Clamps both the length and the start pointer, so an address past the end hashes nothing and
    // matches only zero-size entries.
    const auto available = [&](uint32_t address) { return address < rdramSize ? rdramSize - address : 0u; };
    const int32_t textMatch = matchSegment(database.text, rdram + std::min(textAddress, rdramSize), available(textAddress));
    const int32_t dataMatch = matchSegment(database.data, rdram + std::min(dataAddress, rdramSize), available(dataAddress));
    if (textMatch < 0 || dataMatch < 0) {
        std::fprintf(stderr, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        reportUnknownMicrocode(rdram, rdramSize, dataAddress);
        return nullptr;
    }

    const GBIInfo *shared = nullptr;
    const std::vector<const GBIInfo *> &dataInfos = database.data[size_t(dataMatch)].infos;
    // Keeps the last text info also listed for the data match, so order in the text entry decides
    // between several shared infos.
    for (const GBIInfo *info : database.text[size_t(textMatch)].infos) {
        if (std::find(dataInfos.begin(), dataInfos.end(), info) != dataInfos.end()) {
            shared = info;
        }
    }
    if (shared == nullptr || uint32_t(shared->id) >= GBICount || shared->id == GBIId::RDP) {
        std::fprintf(stderr, "Unable to find a GBI that is shared between the text and data segment. Is the GBI "
                             "database configured incorrectly?\n");
        return nullptr;
    }

    GBI &gbi = gbis[uint32_t(shared->id)];
    // An id of 0 marks an unbuilt table. RDP setup goes first, so the family's entries replace it
    // at any opcode both fill.
    if (gbi.id == 0) {
        gbi.id = uint32_t(shared->id);
        GBI_RDP::setup(gbi, true);
        fillFamily(gbi, shared->id);
    }
    // Refreshed on every call, since several infos can share one id and table.
    gbi.ucodeFlags = shared->ucodeFlags;
    gbi.pointLighting = shared->pointLighting;
    return &gbi;
}

GBI *GBIManager::getRDPGBI() {
    GBI &gbi = gbis[uint32_t(GBIId::RDP)];
    if (gbi.id == 0) {
        gbi.id = uint32_t(GBIId::RDP);
        GBI_RDP::setup(gbi, false);
    }
    return &gbi;
}

void GBIManager::reportUnknownMicrocode(const uint8_t *rdram, uint32_t rdramSize, uint32_t dataAddress) {
    constexpr uint32_t WindowSize = 2048;
    // Checks the address before subtracting, so a start past the end returns rather than wrapping.
    // A full 2048-byte window is needed.
    if (dataAddress > rdramSize || rdramSize - dataAddress < WindowSize) {
        return;
    }
    const uint8_t *segment = rdram + dataAddress;
    char window[WindowSize];
    for (uint32_t i = 0; i < WindowSize; i++) {
        // Index XOR 3 reorders each 4-byte group, giving the bytes in console order.
        window[i] = char(segment[i ^ 3]);
    }
    const std::string_view text(window, WindowSize);
    const size_t start = text.find("RSP");
    if (start == std::string_view::npos) {
        return;
    }
    size_t end = start;
    // The name runs until a byte of 10 or less, such as a newline or zero, or the window end.
    while (end < WindowSize && uint8_t(window[end]) > 10) {
        end++;
    }
    const std::string_view name = text.substr(start, end - start);
    std::fprintf(stderr, "Detected name in data: %.*s\n", int(name.size()), name.data());
    if (name.size() <= 4) {
        return;
    }
    const bool version2 = name.find("2.") != std::string_view::npos;
    if (version2 && name.find("F3DEX") != std::string_view::npos) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", consoleWord(segment, 0x410) + consoleHalf(segment, 0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", consoleHalf(segment, 0x380));
    }
    if (version2 && name.find("S2DEX") != std::string_view::npos) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", consoleWord(segment, 0x31C) + consoleHalf(segment, 0x320) + 1);
    }
}

} // namespace Lumira
