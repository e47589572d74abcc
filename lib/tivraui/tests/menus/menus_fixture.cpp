/*
 * Sets up a real menu environment for the menu tests and drives it. Once per suite it registers
 * the configuration folder, a game entry, the program identity and a font, and enables the menus.
 * Before each test it installs a dialog that answers from a queue and a message box that records,
 * then creates an SDL window and a render context on it. Rendering only advances through frames(),
 * so each input helper queues SDL events and then renders one frame for the UI to handle them.
 * Screenshots are compared with stored PNG references channel by channel.
 */
#include "menus_fixture.h"

#include "../element_centre.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>

#include "lumira/frame/present_queue.h"
#include "rmlite/Element.h"
#include "tivra/config_path.hpp"
#include "tivra/game.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_test/temporary_folder.hpp"
#include "tivraui/image_decoder.h"
#include "tivraui/menus/menus.h"
#include "tivraui/ui_library.h"
#include "tivraui/ui_state.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

using namespace std::chrono_literals;
using namespace tivraui;

namespace tivraui_menus_test {

namespace {

// Answers come from the front of a deque that the fixture shares, so a test queues them before it
// opens a dialog. An empty queue and a nullopt entry both read as a cancelled dialog.
class QueuedFileDialogs : public FileDialogs {
public:
    explicit QueuedFileDialogs(std::shared_ptr<DialogAnswers> answers) : answers(std::move(answers)) {}
    std::optional<std::filesystem::path> open_file() override
    {
        if (answers->empty())
            return std::nullopt;
        std::optional<std::filesystem::path> answer = answers->front();
        answers->pop_front();
        return answer;
    }
    // Takes a single answer, so a multi-file dialog yields at most one path, or none when
    // cancelled.
    std::vector<std::filesystem::path> open_files() override
    {
        const std::optional<std::filesystem::path> answer = open_file();
        if (!answer)
            return {};
        return {*answer};
    }

private:
    std::shared_ptr<DialogAnswers> answers;
};

// Errors are appended to the fixture's shared log instead of being shown, so tests can check the
// messages afterwards.
class RecordingMessageBoxes : public MessageBoxes {
public:
    explicit RecordingMessageBoxes(std::shared_ptr<std::vector<std::string>> log) : log(std::move(log)) {}
    void show_error(const std::string&, const std::string& message) override { log->push_back(message); }

private:
    std::shared_ptr<std::vector<std::string>> log;
};

// A function-local static is created on first use and shared by every test in the process, so
// configuration that one test writes is still there for later tests.
tivra_test::TemporaryFolder& folder()
{
    static tivra_test::TemporaryFolder folder("tivraui-menus");
    return folder;
}

} // namespace

const std::filesystem::path& MenusTest::config_folder() { return folder().path(); }

void MenusTest::SetUpTestSuite()
{
    tivra::register_config_path(std::filesystem::path(config_folder()));
    tivra::GameEntry game{};
    // The digest and header name come from the cartridge library, so the registered game matches
    // that cartridge image.
    game.image_digest = tivra::cartridge::image_digest();
    game.header_name = tivra::cartridge::header_name();
    game.display_name = "Tessark: Tivrad";
    game.game_id = "tk.n64.us";
    game.mod_game_id = "tk";
    tivra::register_game(game);
    programconfig::set_program_name("Tessark");
    programconfig::set_program_id("tessark");
    register_primary_font("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "Lato");
    set_menus_enabled(true);
}

void MenusTest::SetUp()
{
    // Both fakes are installed before the window and renderer exist and are removed again in
    // TearDown.
    set_file_dialogs(std::make_unique<QueuedFileDialogs>(dialog_answers));
    set_message_boxes(std::make_unique<RecordingMessageBoxes>(messages));
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("menus", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The render context is given rdram.data(), so the vector must not be resized while the
    // renderer exists.
    rdram.resize(8 * 1024 * 1024);
    set_ui_window(window);
    renderer = tivraui::renderer::create_render_context(rdram.data(), {window, 0}, 2, false, make_render_hooks());
    ASSERT_TRUE(renderer->valid());
}

void MenusTest::TearDown()
{
    // The render context was created on the window, so it is released before the window is
    // destroyed and SDL shuts down.
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    set_file_dialogs(nullptr);
    set_message_boxes(nullptr);
}

void MenusTest::frames(int count)
{
    for (int i = 0; i < count; ++i) {
        // Each frame sends a dummy workload of 0x100000 and updates the screen. The wait for idle
        // afterwards ensures the GPU work is finished before the test reads anything.
        renderer->send_dummy_workload(0x100000);
        renderer->update_screen();
    }
    static_cast<tivraui::renderer::LumiraContext&>(*renderer).application()->waitForIdle();
}

std::vector<uint8_t> MenusTest::screenshot_rgba()
{
    Lumira::Application& app = *static_cast<tivraui::renderer::LumiraContext&>(*renderer).application();
    // The request is made before the frame is rendered, so the frame from frames(1) is the one
    // captured. The 20 s wait keeps a hang from blocking the test forever.
    std::future<Lumira::Screenshot> shot = app.presentQueue->requestScreenshot();
    frames(1);
    EXPECT_EQ(shot.wait_for(20s), std::future_status::ready);
    const Lumira::Screenshot picture = shot.get();
    EXPECT_EQ(picture.width, uint32_t(kWidth));
    EXPECT_EQ(picture.height, uint32_t(kHeight));
    std::vector<uint8_t> rgba(picture.pixels.size());
    // Swaps bytes 0 and 2 of each 4-byte pixel. For example, captured bytes 10,20,30,255 become
    // 30,20,10,255.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgba[i] = picture.pixels[i + 2];
        rgba[i + 1] = picture.pixels[i + 1];
        rgba[i + 2] = picture.pixels[i];
        rgba[i + 3] = picture.pixels[i + 3];
    }
    return rgba;
}

void MenusTest::expect_matches_reference(const std::vector<uint8_t>& rgba, const std::string& name, int tolerated)
{
    const std::filesystem::path reference = std::filesystem::path(TIVRAUI_REFERENCE_DIR) / (name + ".png");
    // When this variable is set, the picture becomes the new reference and nothing is compared.
    if (std::getenv("TIVRAUI_WRITE_REFERENCE")) {
        stbi_write_png(reference.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4);
        return;
    }
    std::ifstream file(reference, std::ios::binary);
    const std::optional<DecodedImage> expected = decode_image({std::istreambuf_iterator<char>(file), {}});
    ASSERT_TRUE(expected.has_value()) << reference;
    ASSERT_EQ(expected->pixels.size(), rgba.size());
    // A channel counts only when it is off by more than 8: 200 against 209 counts, 200 against 208
    // does not. The check fails once the count reaches tolerated.
    int differing = 0;
    for (size_t i = 0; i < rgba.size(); ++i)
        differing += std::abs(int(rgba[i]) - int(expected->pixels[i])) > 8;
    EXPECT_LT(differing, tolerated) << "channels differing from " << reference;
}

void MenusTest::click(Element* element)
{
    const Rml::Vector2f centre = tivraui_test::element_centre(element);
    // The centre is truncated to whole pixels, and the press happens where the move ends.
    move_mouse(int(centre.x), int(centre.y));
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    // Down and up are queued together, and the single frame that follows lets the UI handle both
    // as one click.
    queue_event(event);
    event.type = SDL_MOUSEBUTTONUP;
    queue_event(event);
    frames(1);
}

void MenusTest::move_mouse(int x, int y)
{
    // From the opposite corner first: only a long move counts as mouse input.
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    // The move starts in the opposite half of the window. On a 320-wide window, x=200 starts from
    // 0 and x=100 starts from 319.
    event.motion.x = x > kWidth / 2 ? 0 : kWidth - 1;
    event.motion.y = y > kHeight / 2 ? 0 : kHeight - 1;
    queue_event(event);
    event.motion.x = x;
    event.motion.y = y;
    queue_event(event);
    frames(1);
}

void MenusTest::press_key(SDL_Keycode key, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    // The key goes down and up within one frame, as with click.
    queue_event(event);
    event.type = SDL_KEYUP;
    queue_event(event);
    frames(1);
}

std::string element_text(Element* element)
{
    // The library's tree is read under the UI mutex, the same way element_centre reads it.
    std::lock_guard lock(get_ui_mutex());
    return element->get_library_element()->GetInnerRML();
}

} // namespace tivraui_menus_test
