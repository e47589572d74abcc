// The renderer recognises the cartridge's graphics microcode by its segments' hashes; the
// rows it carries must follow the cartridge build.
#include "tivra_cartridge/cartridge.hpp"

#include "lumira/displaylist/gbi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns the first row whose size and hash both equal the segment's, or nullptr when no row
// matches.
const Lumira::GBIDatabaseEntry* find_row(const std::vector<Lumira::GBIDatabaseEntry>& rows,
                                         const tivra::cartridge::MicrocodeSegment& segment) {
    for (const Lumira::GBIDatabaseEntry& row : rows) {
        if (row.size == segment.size && row.hash == segment.hash) {
            return &row;
        }
    }
    return nullptr;
}

TEST(CartridgeMicrocode, TheRenderersDatabaseKnowsBothSegmentsAsTheGamesF3D) {
    const Lumira::GBIDatabase& database = Lumira::GBIDatabase::builtIn();
    // Each segment is looked up only in its own table: the text segment in database.text and the
    // data segment in database.data.
    for (const auto& [rows, segment] : {std::pair{&database.text, tivra::cartridge::graphics_microcode_text()},
                                        std::pair{&database.data, tivra::cartridge::graphics_microcode_data()}}) {
        const Lumira::GBIDatabaseEntry* row = find_row(*rows, segment);
        ASSERT_NE(row, nullptr) << "no row of size 0x" << std::hex << segment.size << " and hash 0x" << segment.hash;
        // The matched row must name exactly one microcode, and that microcode must be F3D.
        ASSERT_EQ(row->infos.size(), 1u);
        EXPECT_EQ(row->infos[0]->id, Lumira::GBIId::F3D);
    }
}

} // namespace
