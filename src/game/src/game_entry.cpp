/*
 * Describes the game this program runs and rebuilds its code from the cartridge image. The entry
 * built here points at decompress_game_image, which appends the inflated code after the image, and
 * at on_game_boot, which routes the game's print address to the patch's print.
 */
#include "tivra/game_entry.hpp"

#include "tivra/generated_code.hpp"
#include "tivra/overlays.hpp"
#include "tivra_cartridge/cartridge.hpp"

#include <array>

namespace {

// Byte offset and compressed length of one zlib stream inside the image.
struct CompressedStream {
    uint32_t offset;
    uint32_t size;
};

// Two groups of two zlib streams inside the image; each group becomes one code section.
constexpr std::array<std::array<CompressedStream, 2>, 2> compressed_groups{{
    {{{0x787FD0, 0x4F3E4}, {0x7D73B4, 0xC71C}}},
    {{{0x7E3AD0, 0x128D1}, {0x7F63A1, 0x383C}}},
}};

constexpr uint32_t game_print_address = 0x8029A7E4;

// Rounds the length up to a multiple of 16 with zero bytes: 17 becomes 32, 32 stays 32, 0 stays 0.
void pad_to_16(std::vector<uint8_t>& bytes) {
    bytes.resize((bytes.size() + 15) / 16 * 16, 0);
}

tivra::GameEntry make_game_entry() {
    tivra::GameEntry entry{};
    entry.image_digest = tivra::cartridge::image_digest();
    entry.header_name = "Tessark";
    entry.display_name = "Tessark: Tivrad";
    entry.game_id = "tk.n64.us";
    entry.mod_game_id = "tk";
    entry.save_type = tivra::SaveType::Eeprom4K;
    entry.reserved_flag = false;
    entry.image_decompressor = tivra::decompress_game_image;
    entry.compressed_code = true;
    entry.entry_address = get_entrypoint_address();
    entry.entry_routine = game_entrypoint;
    entry.thread_start_hook = nullptr;
    entry.boot_hook = tivra::on_game_boot;
    return entry;
}

} // namespace

namespace tivra {

const std::vector<GameEntry> game_entries{make_game_entry()};

// An image of any other size yields an empty vector, and a bad stream throws from
// inflate_to_string. Streams are read from the original image rather than the growing copy, so
// their offsets stay valid while output is appended.
std::vector<uint8_t> decompress_game_image(std::span<const uint8_t> image) {
    if (image.size() != game_image_size) {
        return {};
    }
    std::vector<uint8_t> extended(image.begin(), image.end());
    pad_to_16(extended);
    for (const auto& group : compressed_groups) {
        for (const CompressedStream& stream : group) {
            std::string inflated;
            inflate_to_string(inflate_output_limit, inflated, image.data() + stream.offset, stream.size);
            extended.insert(extended.end(), inflated.begin(), inflated.end());
        }
        pad_to_16(extended);
    }
    return extended;
}

void on_game_boot(uint8_t* rdram, tivra_context* ctx) {
    overlays::add_loaded_function(game_print_address, patch_func_80801B14);
}

} // namespace tivra
