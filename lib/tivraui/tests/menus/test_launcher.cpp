// The launcher as a user meets it: shown when nothing else is, the game image chosen through the file
// dialog and checked, the messages for bad files, and the game started from it.
#include <fstream>
#include <mutex>

#include "menus_fixture.h"
#include "tivra/game_status.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra/version.hpp"
#include "tivraui/label.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/ui_state.h"

using namespace tivraui;
using namespace tivraui_menus_test;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<char> read_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // The default-constructed iterator is the end-of-stream marker, so this copies everything up
    // to end of file.
    return {std::istreambuf_iterator<char>(file), {}};
}

// Returns the path it wrote so that a call can sit directly inside the case table below, creating
// the file while the table is built.
std::filesystem::path write_bytes(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

std::vector<std::string> labels(const GameOptionsMenu* menu)
{
    std::vector<std::string> texts;
    for (GameOption* option : menu->options)
        texts.push_back(option->get_label());
    return texts;
}

// Locks the UI and opens the context so that the focus query reads that context's state, then
// closes it again before the lock is released.
Element* focused_in(ContextId context)
{
    std::lock_guard lock(get_ui_mutex());
    context.open();
    Element* element = context.get_focused_element();
    context.close();
    return element;
}

} // namespace

TEST_F(MenusTest, LauncherChecksTheChosenImageAndStartsTheGame)
{
    // Three frames give the UI time to build and show the launcher before anything is checked.
    frames(3);
    const ContextId launcher = get_launcher_context_id();
    ASSERT_TRUE(is_context_shown(launcher)) << "nothing else is shown and no game runs";
    GameOptionsMenu* menu = get_launcher_menu()->game_options_menu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(labels(menu), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(focused_in(launcher), menu->start_option) << "the start entry has the focus in keyboard mode";
    EXPECT_EQ(element_text(get_launcher_menu()->version_label), "v" + tivra::get_project_version().to_string());
    // Up on the first entry wraps to the last one, which is "Exit" in the label list checked
    // above.
    press_key(SDLK_UP, SDL_SCANCODE_UP);
    EXPECT_EQ(focused_in(launcher), menu->options.back()) << "up from the first entry wraps to the last";
    // In mouse mode nothing has the focus, so no entry pulses in the picture.
    move_mouse(kWidth - 1, 0);
    EXPECT_TRUE(is_mouse_active());
    expect_matches_reference(screenshot_rgba(), "launcher");

    const std::filesystem::path folder = config_folder();
    // The game image used as a source: cropped copies, patched copies and a byte-swapped copy of
    // it make the bad and good answers for the file dialog.
    const std::vector<char> image = read_bytes(tivra::cartridge::image_path());
    // The size check keeps the 12-character name written at offset 0x20 inside the image.
    ASSERT_GT(image.size(), 0x40u);
    std::vector<char> other_game = image;
    const std::string other_name = "Another Game";
    // Only the bytes where the name is written change, so this copy is a valid image of a
    // different game.
    std::copy(other_name.begin(), other_name.end(), other_game.begin() + 0x20);
    std::vector<char> other_version = image;
    // XOR with a nonzero value always changes the last byte, so this copy keeps the game's name
    // but not its exact contents.
    other_version.back() ^= 0x5A;
    struct Case {
        std::optional<std::filesystem::path> answer;
        const char* message;
    };
    // A missing answer stands for a cancelled dialog, which must show no message at all; each
    // other answer must produce exactly its one message.
    const Case cases[] = {
        {std::nullopt, nullptr},
        {folder / "missing.z64", "Failed to open ROM file."},
        {write_bytes(folder / "notes.txt", {'h', 'e', 'l', 'l', 'o'}), "This is not a valid ROM file."},
        {write_bytes(folder / "other_game.z64", other_game), "This ROM is not the correct game."},
        {write_bytes(folder / "other_version.z64", other_version),
            "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 version of the game."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer->string() : "cancelled");
        messages->clear();
        // Each click consumes one queued answer, so an empty queue afterwards shows that the
        // dialog was really asked.
        dialog_answers->push_back(c.answer);
        click(menu->start_option);
        EXPECT_TRUE(dialog_answers->empty()) << "the dialog was opened";
        EXPECT_EQ(*messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(menu->start_option->get_label(), "Load ROM");
        EXPECT_FALSE(tivra::is_game_started());
    }

    // The right image, byte-swapped in 16-bit halves as some dumps are.
    std::vector<char> swapped = image;
    // Swaps each pair of bytes; the `i + 1` bound leaves an odd final byte where it is instead of
    // reading past the end.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    messages->clear();
    dialog_answers->push_back(write_bytes(folder / "swapped.v64", swapped));
    click(menu->start_option);
    EXPECT_TRUE(messages->empty());
    EXPECT_EQ(menu->start_option->get_label(), "Start Game");
    EXPECT_TRUE(menu->rom_valid);
    // The swapped file is accepted, and the copy stored in the configuration folder must equal the
    // unswapped source byte for byte.
    EXPECT_EQ(read_bytes(folder / "tk.n64.us.z64"), image) << "the checked image is stored in native order";
    EXPECT_FALSE(tivra::is_game_started()) << "choosing the image does not start the game";
    // The label is drawn on the next frame, so the element's text is read only after one frame has
    // passed.
    frames(1);
    EXPECT_EQ(element_text(menu->start_option).find("Start Game") != std::string::npos, true);

    // A second click on the same entry, now labelled "Start Game", is what starts the game.
    click(menu->start_option);
    EXPECT_TRUE(tivra::is_game_started());
    EXPECT_EQ(tivra::get_current_game_id(), "tk.n64.us");
    EXPECT_EQ(tivra::get_current_game_mode(), "");
    // Two frames let the launcher's hiding take effect before the test checks that nothing is
    // shown.
    frames(2);
    EXPECT_FALSE(any_context_shown()) << "the launcher does not come back once the game runs";
}
