// Offers arbitrary bytes as the game image the user picks, and as the stored copy.
#include "tivra/config_path.hpp"
#include "tivra/game.hpp"
#include "tivra/game_image.hpp"

#include <tivra_test/fuzz_folder.hpp>

namespace {

const std::filesystem::path& prepared_folder() {
    // The static initialiser runs once per process: it points the configuration path at the fuzz
    // folder and registers the one game that select_rom and load_stored_rom are asked about.
    static const std::filesystem::path folder = [] {
        tivra::register_config_path(std::filesystem::path(tivra_test::fuzz_folder()));
        tivra::GameEntry game{};
        game.image_digest = 0x0123456789ABCDEF;
        game.header_name = "TESSARK";
        game.display_name = "Tessark";
        game.game_id = "fuzz.game";
        tivra::register_game(game);
        return tivra_test::fuzz_folder();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = prepared_folder();
    tivra_test::write_fuzz_input(folder / "chosen.z64", data, size);
    tivra::select_rom(folder / "chosen.z64", "fuzz.game");
    // Written under the game id's file name in that folder, the same bytes serve as the stored
    // copy that load_stored_rom is asked for.
    tivra_test::write_fuzz_input(folder / "fuzz.game.z64", data, size);
    tivra::load_stored_rom("fuzz.game");
    return 0;
}
