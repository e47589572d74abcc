// The program's menus on a real renderer: lavapipe into an SDL window under a virtual display, a
// game registered with the stand-in cartridge's digest, the configuration folder in a fresh temporary
// folder, a file dialog that answers from a queue and a message box that records.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumira/frame/lumira_context.h"
#include "tivraui/element.h"
#include "tivraui/program_config.h"

namespace tivraui_menus_test {

constexpr int kWidth = 320, kHeight = 240;

// What the fake dialog answers next; nullopt stands for a cancelled dialog.
using DialogAnswers = std::deque<std::optional<std::filesystem::path>>;

class MenusTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Renders frames and waits until the GPU is idle.
    void frames(int count);
    // The presented picture as RGBA rows.
    std::vector<uint8_t> screenshot_rgba();
    // Compares a picture with a stored reference (written instead when TIVRAUI_WRITE_REFERENCE is set).
    // A focused element's pulse may differ in up to `tolerated` channels.
    void expect_matches_reference(const std::vector<uint8_t>& rgba, const std::string& name, int tolerated = 60);

    // Synthetic input through the UI's event queue.
    void click(tivraui::Element* element);
    void move_mouse(int x, int y);
    void press_key(SDL_Keycode key, SDL_Scancode scancode);

    static const std::filesystem::path& config_folder();

    SDL_Window* window = nullptr;
    std::vector<uint8_t> rdram;
    std::unique_ptr<sorvane::renderer::RendererContext> renderer;
    std::shared_ptr<DialogAnswers> dialog_answers = std::make_shared<DialogAnswers>();
    std::shared_ptr<std::vector<std::string>> messages = std::make_shared<std::vector<std::string>>();
};

// The text of an element's label, read back from the library's tree.
std::string element_text(tivraui::Element* element);

// The first element of class T in the tree from root, root included; null when none.
template <typename T>
T* find_element(tivraui::Element* root)
{
    if (T* found = dynamic_cast<T*>(root))
        return found;
    for (tivraui::Element* child : root->get_children())
        if (T* found = find_element<T>(child))
            return found;
    return nullptr;
}

} // namespace tivraui_menus_test
