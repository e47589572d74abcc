// The UI drawn by the renderer's UI hook on lavapipe into an SDL window, driven by synthetic SDL events.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <chrono>
#include <filesystem>
#include <future>

#include "element_centre.h"
#include "lumira/frame/lumira_context.h"
#include "tivra/game_status.hpp"
#include "velt/vulkan/vulkan_device.h"
#include "rmlite/RenderInterface.h"
#include "tivraui/render_interface.h"
#include "lumira/frame/present_queue.h"
#include "rmlite/Context.h"
#include "rmlite/Input.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/ElementFormControlInput.h"
#include "tivraui/document.h"
#include "tivraui/image.h"
#include "tivraui/image_decoder.h"
#include "tivraui/label.h"
#include "tivraui/program_config.h"
#include "tivraui/text_input.h"
#include "tivraui/modal.h"
#include "tivraui/tabbed_modal.h"
#include "tivraui/button.h"
#include "tivraui/config_page.h"
#include "tivraui/pill_button.h"
#include "tivraui/radio.h"
#include "tivraui/select.h"
#include "tivraui/slider.h"
#include "tivraui/toggle.h"
#include "tivraui/prompt.h"
#include "tivraui/ui_library.h"
#include "tivraui/ui_state.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

using namespace tivraui;
using namespace std::chrono_literals;

namespace {

// The window size; the screenshots, the reference PNGs and the pixel offsets the tests check all
// assume these 320 by 240 pixels.
constexpr int kWidth = 320, kHeight = 240;

// An element that subscribes only to click events and counts them, so a test can see that a
// synthetic mouse click reached it and nothing else was counted.
class Clicks : public Element {
public:
    Clicks(ResourceId id, Element* parent) : Element(id, parent, event_bit(EventType::Click), "div", false) {}
    void process_event(const Event& event) override { clicks += event.type == EventType::Click; }
    int clicks = 0;
};

// Gives each test an SDL window with Vulkan, an XDG_DATA_HOME under the test temp folder so the
// UI's data folder is private to this process, the Lato font, and a render context built with the
// UI hooks.
class UIRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        data_home = std::filesystem::path(testing::TempDir()) / ("tivraui_render_" + std::to_string(getpid()));
        // XDG_DATA_HOME is set before anything asks for the app folder, so files the UI writes go
        // to data_home, which TearDown deletes.
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("ui", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // The render context keeps a pointer into this buffer, so it must outlive renderer;
        // renderer is declared after it and is also reset first in TearDown.
        rdram.resize(8 * 1024 * 1024);
        programconfig::set_program_name("Tessark");
        programconfig::set_program_id("tessark");
        register_primary_font("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "Lato");
        set_ui_window(window);
        // The window and sample limit are set before create_render_context, which is why
        // UIMultisampleTest can raise max_samples before calling this SetUp.
        set_ui_max_samples(max_samples);
        renderer = tivraui::renderer::create_render_context(rdram.data(), {window, 0}, 2, false, make_render_hooks());
        ASSERT_TRUE(renderer->valid());
    }

    void TearDown() override
    {
        // The renderer goes before the window it presents to and before SDL_Quit.
        renderer.reset();
        SDL_DestroyWindow(window);
        SDL_Quit();
        std::filesystem::remove_all(data_home);
    }

    // Each pass submits a workload and presents a frame; the wait for idle at the end means every
    // frame has finished on the GPU when this returns. The cast assumes the context is a
    // LumiraContext.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            renderer->send_dummy_workload(0x100000);
            renderer->update_screen();
        }
        static_cast<tivraui::renderer::LumiraContext&>(*renderer).application()->waitForIdle();
    }

    // The screenshot request is only filled by a frame presented after it, so one more frame is
    // drawn; a frame that never arrives fails the check after 20 seconds instead of hanging.
    Lumira::Screenshot screenshot()
    {
        Lumira::Application& app = *static_cast<tivraui::renderer::LumiraContext&>(*renderer).application();
        std::future<Lumira::Screenshot> shot = app.presentQueue->requestScreenshot();
        frames(1);
        EXPECT_EQ(shot.wait_for(20s), std::future_status::ready);
        return shot.get();
    }

    // Screenshot bytes are stored blue, green, red, alpha; this returns them as RGBA, so stored
    // bytes 20, 40, 200, 255 come back as 200, 40, 20, 255.
    static std::array<uint8_t, 4> pixel(const Lumira::Screenshot& shot, int x, int y)
    {
        const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + size_t(x)) * 4];
        return {p[2], p[1], p[0], p[3]}; // as RGBA
    }

    // Single-sampled unless a test is about multisampling.
    uint32_t max_samples = 1;
    std::filesystem::path data_home;
    SDL_Window* window = nullptr;
    std::vector<uint8_t> rdram;
    std::unique_ptr<sorvane::renderer::RendererContext> renderer;
};

// Builds an absolutely placed div with a pixel position, size and background colour, the basic
// shape the pictures below are made of, and returns it for more styling.
Element* box(ContextId context, Element* parent, float x, float y, float w, float h, Color colour)
{
    Element* e = context.create_element<Element>(parent, 0u, std::string_view("div"), false);
    e->set_position(Position::Absolute);
    e->set_left(x, Unit::Px);
    e->set_top(y, Unit::Px);
    e->set_width(w, Unit::Px);
    e->set_height(h, Unit::Px);
    e->set_background_color(colour);
    return e;
}


// A regression check against a picture looked at once by eye; TIVRAUI_WRITE_REFERENCE writes it anew.
void expect_reference(const Lumira::Screenshot& shot, const char* name)
{
    // References live in a folder fixed at build time and are compared by file name.
    const std::filesystem::path reference = std::filesystem::path(TIVRAUI_REFERENCE_DIR) / name;
    // Swaps to RGBA the same way pixel does, so the PNG written or compared holds colours in
    // normal channel order.
    std::vector<uint8_t> rgba(shot.pixels.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = shot.pixels[i + 2];
        rgba[i + 1] = shot.pixels[i + 1];
        rgba[i + 2] = shot.pixels[i];
        rgba[i + 3] = shot.pixels[i + 3];
    }
    // With the variable set, the current screenshot becomes the new reference and the comparison
    // is skipped.
    if (std::getenv("TIVRAUI_WRITE_REFERENCE")) {
        stbi_write_png(reference.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4);
        GTEST_SKIP() << "reference written";
    }
    std::ifstream file(reference, std::ios::binary);
    // A reference that is missing or cannot be decoded stops the test here, naming its path.
    const std::optional<DecodedImage> expected = decode_image({std::istreambuf_iterator<char>(file), {}});
    ASSERT_TRUE(expected.has_value()) << reference;
    ASSERT_EQ(expected->width, uint32_t(kWidth));
    ASSERT_EQ(expected->height, uint32_t(kHeight));
    // Counts channels, not pixels, that differ by more than 8: a pixel off by 10 in red and green
    // adds 2, and up to 39 such channels still pass.
    int differing = 0;
    for (size_t i = 0; i < rgba.size(); ++i)
        differing += std::abs(int(rgba[i]) - int(expected->pixels[i])) > 8;
    EXPECT_LT(differing, 40) << "channels differing from the reference in " << name;
}

} // namespace

// One document covers the basic primitives: fills, opacity, a rounded and bordered box, a scaled
// image, text, a rotated rule and a text input, checked at a few pixels and then against the
// reference.
TEST_F(UIRenderTest, DocumentDrawsOverThePictureAndMatchesTheReference)
{
    ContextId context = kNullContext;
    {
        // Elements are built while holding the UI mutex, as every test here does when it touches
        // UI state outside the event queue.
        std::lock_guard lock(get_ui_mutex());
        // A 2 x 2 image, opaque blue, half-transparent green, opaque white and fully transparent.
        queue_image_from_bytes_rgba32("tile", {0, 0, 255, 255, 0, 255, 0, 128, 255, 255, 255, 255, 0, 0, 0, 0}, 2, 2);
        // Elements are created between open and close, and the context is shown only after it is
        // closed.
        context = create_context();
        context.open();
        Document* root = context.get_root_element();
        box(context, root, 0, 0, 320, 240, {30, 30, 40, 255});
        box(context, root, 10, 10, 60, 40, {200, 40, 20, 255});
        Element* translucent = box(context, root, 50, 30, 60, 40, {0, 0, 255, 255});
        translucent->set_opacity(0.5f);
        Element* rounded = box(context, root, 130, 10, 60, 40, {240, 200, 0, 255});
        rounded->set_border_radius(12, Unit::Px);
        rounded->set_border_width(3, Unit::Px);
        rounded->set_border_color({255, 255, 255, 255});
        Image* image = context.create_element<Image>(root, "tile");
        image->set_position(Position::Absolute);
        image->set_left(210, Unit::Px);
        image->set_top(10, Unit::Px);
        image->set_width(40, Unit::Px);
        image->set_height(40, Unit::Px);
        // 7u here is passed as given to the Label constructor.
        Label* label = context.create_element<Label>(root, "Tessark 64 & UI", 7u);
        label->set_position(Position::Absolute);
        label->set_left(10, Unit::Px);
        label->set_top(80, Unit::Px);
        label->set_font_size(28, Unit::Px);
        label->set_line_height(32, Unit::Px);
        label->set_color({240, 240, 240, 255});
        label->set_font_family("Lato");
        // The rule is tilted by 10 degrees and is checked only through the reference picture.
        Element* rule = box(context, root, 10, 130, 300, 2, {120, 120, 130, 255});
        rule->set_rotation(10.f);
        Element* text_field = context.create_element<Element>(root, 0u, std::string_view("input"), false);
        // The input's type comes from an attribute set on the library element directly.
        text_field->get_library_element()->SetAttribute("type", Rml::String("text"));
        text_field->set_input_text("typed text");
        text_field->set_position(Position::Absolute);
        text_field->set_left(10, Unit::Px);
        text_field->set_top(160, Unit::Px);
        text_field->set_width(200, Unit::Px);
        text_field->set_height(30, Unit::Px);
        text_field->set_font_family("Lato");
        text_field->set_font_size(18, Unit::Px);
        text_field->set_color({255, 255, 255, 255});
        text_field->set_background_color({60, 60, 70, 255});
        context.close();
        show_context(context);
    }
    frames(3);
    const Lumira::Screenshot shot = screenshot();
    ASSERT_EQ(shot.width, uint32_t(kWidth));
    ASSERT_EQ(shot.height, uint32_t(kHeight));
    using P = std::array<uint8_t, 4>;
    // (20, 20) lies inside the red box (x 10 to 70, y 10 to 50) and left of the blue box, which
    // starts at x 50.
    EXPECT_EQ(pixel(shot, 20, 20), (P{200, 40, 20, 255})) << "a filled rectangle";
    EXPECT_EQ(pixel(shot, 300, 230), (P{30, 30, 40, 255})) << "the background";
    // Half of blue over the red rectangle: 0.5 * (0, 0, 255) + 0.5 * (200, 40, 20).
    const P blend = pixel(shot, 60, 40);
    EXPECT_NEAR(blend[0], 100, 1);
    EXPECT_NEAR(blend[1], 20, 1);
    EXPECT_NEAR(blend[2], 138, 1);
    // The 2 by 2 image is stretched over 40 by 40 pixels at (210, 10), so each texel covers 20 by
    // 20: (212, 12) is in the blue top-left texel and (248, 48) in the transparent bottom-right
    // one.
    EXPECT_EQ(pixel(shot, 212, 12), (P{0, 0, 255, 255})) << "the image's blue corner";
    EXPECT_EQ(pixel(shot, 248, 48), (P{30, 30, 40, 255})) << "its transparent corner shows the background";
    // (131, 11) is one pixel inside the yellow box's top-left corner, which a 12 pixel radius cuts
    // away.
    EXPECT_EQ(pixel(shot, 131, 11), (P{30, 30, 40, 255})) << "outside the rounded corner";
    EXPECT_EQ(pixel(shot, 160, 30), (P{240, 200, 0, 255}));
    // In the label's line box (top 80, line height 32, so rows 80 to 111) nothing else is bright,
    // since the background's red is 30, so a red above 150 comes from the text.
    int lit = 0;
    for (int y = 80; y < 112; ++y)
        for (int x = 10; x < 200; ++x)
            lit += pixel(shot, x, y)[0] > 150;
    EXPECT_GT(lit, 200) << "the label's text is drawn";

    expect_reference(shot, "ui_document.png");
}

namespace {

// Clicks the middle of an element through queued SDL events.
void click(Element* element)
{
    // The motion comes first so the press and release are taken at the element's centre.
    const Rml::Vector2f centre = tivraui_test::element_centre(element);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = int(centre.x);
    event.motion.y = int(centre.y);
    queue_event(event);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    queue_event(event);
    event.type = SDL_MOUSEBUTTONUP;
    queue_event(event);
}

} // namespace

// Drives focus with keys, the D-pad and the stick in keyboard and controller mode, then a mouse
// click and typed text, all as SDL events run on the following frames.
TEST_F(UIRenderTest, SyntheticEventsMoveFocusClickAndEditText)
{
    ContextId context = kNullContext;
    Element* first = nullptr;
    Element* second = nullptr;
    Clicks* clickable = nullptr;
    TextInput* field = nullptr;
    Element* window_element = nullptr;
    std::vector<std::string> edits;
    {
        std::lock_guard lock(get_ui_mutex());
        context = create_context();
        context.open();
        Document* root = context.get_root_element();
        window_element = context.create_element<Element>(root, 0u, std::string_view("div"), false);
        window_element->set_id("window");
        Element* list = context.create_element<Element>(root, 0u, std::string_view("div"), false);
        // A vertical navigation container with wrapping, so moving down from the last item goes
        // back to the first.
        list->set_as_navigation_container(NavigationType::Vertical);
        list->set_nav_wrapping(true);
        for (Element** e : {&first, &second}) {
            *e = context.create_element<Element>(list, 0u, std::string_view("div"), false);
            (*e)->set_height(30, Unit::Px);
            (*e)->enable_focus();
        }
        clickable = context.create_element<Clicks>(root);
        clickable->set_height(50, Unit::Px);
        field = context.create_element<TextInput>(root, true);
        field->add_text_changed_callback([&](const std::string& text) { edits.push_back(text); });
        field->set_height(30, Unit::Px);
        field->set_font_family("Lato");
        // The autofocus element takes focus when the context is shown in keyboard mode.
        context.set_autofocus_element(first);
        context.close();
        show_context(context);
    }
    frames(2);
    auto focused = [&] {
        std::lock_guard lock(get_ui_mutex());
        return get_library_context()->GetFocusElement();
    };
    EXPECT_EQ(focused(), first->get_library_element()) << "the autofocus element in keyboard mode";
    // A small pointer move is not enough to switch to mouse mode, so keyboard focus stays on
    // first.
    SDL_Event jitter{};
    jitter.type = SDL_MOUSEMOTION;
    jitter.motion.x = 30;
    jitter.motion.y = 40;
    queue_event(jitter);
    frames(1);
    EXPECT_FALSE(is_mouse_active()) << "a motion of under 100 pixels is no mouse input";
    EXPECT_EQ(focused(), first->get_library_element());

    // The Down key moves focus to the next item of the vertical list.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_DOWN;
    key.key.keysym.scancode = SDL_SCANCODE_DOWN;
    queue_event(key);
    frames(1);
    EXPECT_EQ(focused(), second->get_library_element());
    EXPECT_FALSE(is_mouse_active());

    // A D-pad press and release moves down from second, wraps to first and switches to controller
    // mode.
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    queue_event(pad);
    pad.type = SDL_CONTROLLERBUTTONUP;
    queue_event(pad);
    frames(1);
    EXPECT_EQ(focused(), first->get_library_element()) << "the D-pad navigates, wrapping in the list";
    EXPECT_TRUE(is_controller_mode());

    // The left stick: one step per push past half way, none while it stays pushed.
    auto stick = [](int16_t value) {
        SDL_Event motion{};
        motion.type = SDL_CONTROLLERAXISMOTION;
        motion.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
        motion.caxis.value = value;
        queue_event(motion);
    };
    // 26000 is past half the axis range, so it is one push; 30000 while still pushed adds no step,
    // and -1000 lets go. Focus goes from first to second.
    stick(26000);
    stick(30000);
    stick(-1000);
    frames(1);
    EXPECT_EQ(focused(), second->get_library_element());
    // A user event with code 1 marks the next push as already used by the input layer, so that
    // push does not move focus.
    SDL_Event used{};
    used.type = SDL_USEREVENT;
    used.user.code = 1;
    queue_event(used);
    stick(26000);
    stick(0);
    frames(1);
    EXPECT_EQ(focused(), second->get_library_element()) << "a push the input layer used does not navigate";
    // A fresh push after that navigates again, wrapping from second back to first.
    stick(26000);
    stick(0);
    frames(1);
    EXPECT_EQ(focused(), first->get_library_element());

    // Mouse: a click enters mouse mode and reaches the element.
    click(clickable);
    frames(1);
    EXPECT_EQ(clickable->clicks, 1);
    EXPECT_TRUE(is_mouse_active());
    {
        std::lock_guard lock(get_ui_mutex());
        // The mouse mode is shown to styles through a mouse-active attribute on the element whose
        // id is window.
        EXPECT_TRUE(window_element->get_library_element()->HasAttribute("mouse-active"));
    }

    // Text typed into the focused field.
    {
        std::lock_guard lock(get_ui_mutex());
        // The field is focused by hand so the text event below goes into it.
        field->get_library_element()->Focus();
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Three bytes copy "Hi" with its terminating zero.
    std::memcpy(text.text.text, "Hi", 3);
    queue_event(text);
    frames(1);
    // The lock is held until the end of the test, covering all three checks.
    std::lock_guard lock(get_ui_mutex());
    EXPECT_EQ(static_cast<Rml::ElementFormControlInput*>(field->get_library_element())->GetValue(), "Hi");
    EXPECT_EQ(field->get_text(), "Hi");
    EXPECT_EQ(edits, std::vector<std::string>{"Hi"}) << "an edit reports the whole text";
}

// One name queued twice, a PNG file's bytes, bytes that are not an image, and a name never queued,
// each drawn as an image side by side over the background.
TEST_F(UIRenderTest, QueuedImagesLoadByNameAndTheLatestQueuedWins)
{
    std::vector<uint8_t> png;
    // The 4 by 4 pixels start all zero, then each gets blue and alpha 255; the row stride passed
    // to the writer is 4 pixels of 4 bytes, 16.
    const uint8_t blue[16 * 4] = {};
    std::vector<uint8_t> blue_pixels(blue, blue + sizeof(blue));
    for (size_t i = 0; i < blue_pixels.size(); i += 4) {
        blue_pixels[i + 2] = 255;
        blue_pixels[i + 3] = 255;
    }
    stbi_write_png_to_func([](void* out, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(out);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &png, 4, 4, 4, blue_pixels.data(), 16);
    {
        std::lock_guard lock(get_ui_mutex());
        queue_image_from_bytes_rgba32("swap", {255, 0, 0, 255}, 1, 1);
        queue_image_from_bytes_rgba32("swap", {0, 255, 0, 255}, 1, 1);
        queue_image_from_bytes_file("png", png);
        queue_image_from_bytes_file("bad", {1, 2, 3, 4, 5});
        const ContextId context = create_context();
        context.open();
        Document* root = context.get_root_element();
        box(context, root, 0, 0, 320, 240, {30, 30, 40, 255});
        int x = 10;
        // The images start at x 10, 50, 90 and 130 and are 20 wide, so the checks at x 20, 60, 100
        // and 140, y 20, hit the middle of each.
        for (const char* name : {"swap", "png", "bad", "never"}) {
            Image* image = context.create_element<Image>(root, name);
            image->set_position(Position::Absolute);
            image->set_left(float(x), Unit::Px);
            image->set_top(10, Unit::Px);
            image->set_width(20, Unit::Px);
            image->set_height(20, Unit::Px);
            x += 40;
        }
        context.close();
        show_context(context);
    }
    frames(2);
    const Lumira::Screenshot shot = screenshot();
    using P = std::array<uint8_t, 4>;
    EXPECT_EQ(pixel(shot, 20, 20), (P{0, 255, 0, 255})) << "the image queued last under a name";
    EXPECT_EQ(pixel(shot, 60, 20), (P{0, 0, 255, 255})) << "a PNG file's bytes";
    EXPECT_EQ(pixel(shot, 100, 20), (P{30, 30, 40, 255})) << "undecodable bytes draw nothing";
    EXPECT_EQ(pixel(shot, 140, 20), (P{30, 30, 40, 255})) << "a name never queued draws nothing";
}

// A menu, an overlay above it and a notice that captures neither mouse nor input are shown in
// turn; hiding them shows which context gets the focus back.
TEST_F(UIRenderTest, HidingTheTopContextGivesFocusBackToTheOneBelow)
{
    ContextId menu = kNullContext, overlay = kNullContext, notice = kNullContext;
    Element* remembered = nullptr;
    Element* menu_autofocus = nullptr;
    Element* overlay_item = nullptr;
    // Only elements that receive focus events let the root note them as the last focused element.
    auto item = [](ContextId context) {
        // Elements that hear their focus let the root record it.
        Element* e = context.create_element<Element>(context.get_root_element(), event_bit(EventType::Focus), std::string_view("div"), false);
        e->set_height(20, Unit::Px);
        e->enable_focus();
        return e;
    };
    {
        std::lock_guard lock(get_ui_mutex());
        menu = create_context();
        menu.open();
        menu_autofocus = item(menu);
        remembered = item(menu);
        menu.set_autofocus_element(menu_autofocus);
        menu.close();
        overlay = create_context();
        overlay.open();
        overlay_item = item(overlay);
        overlay.set_autofocus_element(overlay_item);
        overlay.close();
        notice = create_context();
        notice.set_captures_mouse(false);
        notice.set_captures_input(false);
        show_context(menu);
    }
    frames(1);
    {
        std::lock_guard lock(get_ui_mutex());
        // Focus is moved by hand to the second item, so the menu's remembered element differs from
        // its autofocus one.
        EXPECT_TRUE(remembered->focus());
    }
    frames(2); // the root records the focus at an update pass
    {
        std::lock_guard lock(get_ui_mutex());
        EXPECT_EQ(menu.get_last_focused_element(), remembered);
        show_context(overlay);
        // In keyboard mode, showing the overlay moves focus to its autofocus element.
        EXPECT_EQ(get_library_context()->GetFocusElement(), overlay_item->get_library_element()) << "keyboard mode: autofocus";
        show_context(notice);
        // Input is still captured while the notice is top, since the overlay under it captures
        // input.
        EXPECT_TRUE(is_context_capturing_input());
        Rml::Element* focus_before = get_library_context()->GetFocusElement();
        hide_context(notice);
        EXPECT_EQ(get_library_context()->GetFocusElement(), focus_before)
            << "hiding a context that is not the topmost mouse-capturing one leaves focus alone";
        hide_context(overlay);
        // Hiding the overlay restores the menu's last focused element, not its autofocus one.
        EXPECT_EQ(get_library_context()->GetFocusElement(), remembered->get_library_element());
        EXPECT_TRUE(is_context_shown(menu));
        EXPECT_FALSE(is_context_shown(overlay));
        // With every context hidden, nothing is shown and nothing captures input.
        hide_all_contexts();
        EXPECT_FALSE(any_context_shown());
        EXPECT_FALSE(is_context_capturing_input());
    }
}


// Prompts are opened, confirmed with a click, cancelled by close_prompt and replaced by opening
// another; each checks which action ran.
TEST_F(UIRenderTest, PromptsOpenConfirmCancelAndReplaceEachOther)
{
    int confirmed = 0, cancelled = 0, replaced_cancelled = 0, replaced_confirmed = 0;
    open_choice_prompt("First", "one", "Yes", "No", [&] { ++replaced_confirmed; }, [&] { ++replaced_cancelled; }, ButtonStyle::Success,
        ButtonStyle::Danger, 1);
    EXPECT_TRUE(is_prompt_open());
    // Opening a prompt while one is open runs the old prompt's cancel action once and never its
    // confirm action.
    open_choice_prompt("Quit <now> & then?", "Progress is lost.", "Quit", "Cancel", [&] { ++confirmed; }, [&] { ++cancelled; },
        ButtonStyle::Danger, ButtonStyle::Tertiary, 1);
    EXPECT_EQ(replaced_cancelled, 1) << "the replaced prompt counts as cancelled";
    EXPECT_EQ(replaced_confirmed, 0);
    frames(3);
    // Button 0 runs the confirm action and closes the prompt.
    click(get_prompt_button(0));
    frames(1);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(is_prompt_open());
    // close_prompt on a prompt that is not open runs no action, so cancelled stays 0.
    close_prompt();
    EXPECT_EQ(cancelled, 0) << "closing a hidden prompt runs nothing";

    // An action that opens another prompt leaves that prompt up.
    int acknowledged = 0;
    // The confirm action opens an info prompt; since that action opens a new prompt, the prompt
    // stays open, now showing the info prompt.
    open_choice_prompt("Overwrite?", "A mod is there.", "Overwrite", "Keep",
        [&] { open_info_prompt("Failed", "The mod could not be written.", "OK", [&] { ++acknowledged; }, ButtonStyle::Primary); }, nullptr,
        ButtonStyle::Warning, ButtonStyle::Tertiary, 0);
    frames(2);
    click(get_prompt_button(0));
    frames(2);
    EXPECT_TRUE(is_prompt_open());
    {
        std::lock_guard lock(get_ui_mutex());
        // The info prompt hides button 0 and shows only its one button.
        EXPECT_EQ(get_prompt_button(0)->get_library_element()->GetComputedValues().display, Rml::Style::Display::None)
            << "an info prompt has one button";
    }
    // close_prompt runs the cancel action, which for an info prompt is its OK action.
    close_prompt();
    EXPECT_EQ(acknowledged, 1) << "closing runs the cancel action, which is the info prompt's";
    EXPECT_FALSE(is_prompt_open());

    // In the quit prompt, button 1 cancels and leaves the exit flag unset, and button 0 sets it.
    open_quit_game_prompt();
    frames(2);
    click(get_prompt_button(1));
    frames(1);
    EXPECT_FALSE(is_prompt_open());
    EXPECT_FALSE(tivra::exit_requested) << "Cancel keeps the program running";
    open_quit_game_prompt();
    frames(2);
    click(get_prompt_button(0));
    frames(1);
    EXPECT_TRUE(tivra::exit_requested);

    // A notification prompt stays open until close_prompt closes it.
    open_notification_prompt("Installing", "Please wait.");
    EXPECT_TRUE(is_prompt_open());
    close_prompt();
    EXPECT_FALSE(is_prompt_open());
}

// Uses a Vulkan device with no window or render context to check the library render interface on
// its own.
TEST(RenderInterfaceTest, EmptyPassesDrawNothingAndRefusedTexturesFail)
{
    std::unique_ptr<velt::RenderInterface> render_interface = velt::createVulkanInterface();
    ASSERT_NE(render_interface, nullptr);
    std::unique_ptr<velt::RenderDevice> device = render_interface->createDevice("");
    ASSERT_NE(device, nullptr);
    auto queue = device->createCommandQueue(velt::RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    RmlRenderInterface_Lumira ui;
    ASSERT_TRUE(ui.init(render_interface.get(), device.get()));
    Rml::RenderInterface* rml = ui.get_rml_interface();

    const std::vector<Rml::byte> pixel(4, 255);
    // Handles 0 and 1 are taken, so the first texture made gets 2 or more.
    EXPECT_GE(rml->GenerateTexture(pixel, {1, 1}), 2u) << "handles 0 and 1 are the built-in textures";
    // A size the device refuses gives handle 0, the failure value, instead of a texture.
    EXPECT_EQ(rml->GenerateTexture(pixel, {65536, 65536}), 0u) << "a texture the device refuses fails";

    // A pass over an empty target records no draw and does not fail.
    list->begin();
    // The pass starts on a 0 by 0 target; the test expects it to record and end without error.
    ui.start(list.get(), 0, 0);
    const Rml::Vertex vertices[3] = {};
    const int indices[3] = {0, 1, 2};
    // Three zero vertices are compiled, drawn and released inside the empty pass.
    const Rml::CompiledGeometryHandle geometry = rml->CompileGeometry(vertices, indices);
    rml->RenderGeometry(geometry, {0, 0}, 0);
    rml->ReleaseGeometry(geometry);
    ui.end(list.get(), nullptr);
    list->end();
}

// A modal whose Apply action is set is opened, then keys run the action and close it; its close
// callback and shown state are checked, and it can be opened again.
TEST_F(UIRenderTest, ModalsOpenAndCloseWithTheirMenuKeys)
{
    Modal* modal = nullptr;
    int closed = 0, applied = 0;
    {
        std::lock_guard lock(get_ui_mutex());
        // The modal's context is opened to add a button and autofocus, then closed before the
        // modal opens.
        modal = Modal::create(ModalType::Default);
        modal->get_context().open();
        Button* inside = modal->get_context().create_element<Button>(modal->get_body(), "Inside", ButtonStyle::Primary, 48);
        modal->get_context().set_autofocus_element(inside);
        modal->set_menu_action(MenuAction::Apply, [&] { ++applied; }, "Apply");
        modal->get_context().close();
        modal->set_on_close([&] { ++closed; });
        modal->open();
    }
    frames(2);
    EXPECT_TRUE(modal->is_open());
    auto press = [](SDL_Keycode key, SDL_Scancode scancode) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        queue_event(event);
    };
    // The F key maps to Apply, so the action runs and the modal stays open.
    press(SDLK_f, SDL_SCANCODE_F);
    frames(1);
    EXPECT_EQ(applied, 1) << "the Apply key runs the action set for it";
    EXPECT_TRUE(modal->is_open());
    // Escape maps to Toggle, which closes the modal, runs its close callback once and hides its
    // context.
    press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frames(1);
    EXPECT_FALSE(modal->is_open()) << "Toggle closes";
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(is_context_shown(modal->get_context()));
    {
        std::lock_guard lock(get_ui_mutex());
        // Opening again after closing shows the same context once more.
        modal->open();
    }
    EXPECT_TRUE(is_context_shown(modal->get_context()));
}

// Each tab has a builder, a check that may refuse leaving it, and a close callback; the test
// follows which pages get built, asked and closed.
TEST_F(UIRenderTest, TabbedModalsBuildPagesAndLetTabsRefuse)
{
    using Closes = std::vector<std::pair<std::string, TabCloseContext>>;
    TabbedModal* modal = nullptr;
    std::vector<std::string> built;
    Closes asked, closed;
    bool refuse = false;
    {
        std::lock_guard lock(get_ui_mutex());
        modal = TabbedModal::create(ModalType::Default);
        modal->get_context().open();
        for (const char* id : {"general", "controls", "sound"})
            modal->add_tab(
                id, id,
                [&built, id](ContextId in, Element* parent) {
                    built.push_back(id);
                    in.create_label_with_style(parent, id, LabelStyle::Normal);
                },
                [&asked, &refuse, id](TabCloseContext why) {
                    asked.emplace_back(id, why);
                    return !refuse;
                },
                [&closed, id](TabCloseContext why) { closed.emplace_back(id, why); });
        modal->get_context().close();
        modal->open();
    }
    frames(2);
    EXPECT_TRUE(asked.empty()) << "the first open asks nothing";
    // Only the active tab's page is built, on the update after opening.
    EXPECT_EQ(built, std::vector<std::string>{"general"}) << "the page is built on the update after opening";
    const std::vector<Tab*>& tabs = modal->get_tab_set()->get_tabs();
    // A click leaves the mouse mode with nothing focused; keys reach the modal from its focused tab.
    auto refocus = [&] {
        std::lock_guard lock(get_ui_mutex());
        modal->get_context().open();
        modal->get_tab_set()->focus_active_tab();
        modal->get_context().close();
    };
    auto press = [&](SDL_Keycode key) {
        refocus();
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        queue_event(event);
        frames(1);
    };
    // The tab keys come from controller buttons, which the UI turns into library keys itself.
    auto tab_key = [&](SDL_Keycode key) {
        refocus();
        std::lock_guard lock(get_ui_mutex());
        get_library_context()->ProcessKeyDown(Rml::Input::KeyIdentifier(to_library_key(key)), 0);
    };

    // Clicking the third tab asks general, closes it as a tab switch and builds sound.
    click(tabs[2]);
    frames(2);
    EXPECT_EQ(built.back(), "sound");
    EXPECT_EQ(closed, (Closes{{"general", TabCloseContext::SwitchingTab}}));
    // F17 is the Next Tab key; from the last tab it wraps to 0 and builds general again.
    tab_key(SDLK_F17);
    frames(1);
    EXPECT_EQ(modal->get_active_tab(), 0) << "Next Tab wraps from the last tab";
    EXPECT_EQ(built, (std::vector<std::string>{"general", "sound", "general"})) << "coming back builds the page again";

    // While general refuses, a click on controls is undone and the strip goes back to general.
    refuse = true;
    closed.clear();
    click(tabs[1]);
    frames(1);
    EXPECT_EQ(modal->get_tab_set()->get_active_index(), 0) << "the strip goes back to the refusing tab";
    EXPECT_EQ(modal->get_active_tab(), 0);
    // Escape asks general with the closing-modal reason; refused, the modal stays open and no
    // close callback runs.
    press(SDLK_ESCAPE);
    EXPECT_TRUE(modal->is_open()) << "a refusing tab keeps the modal open";
    EXPECT_EQ(asked.back(), std::make_pair(std::string("general"), TabCloseContext::ClosingModal));
    EXPECT_TRUE(closed.empty());

    refuse = false;
    // Once general allows it, Escape closes the modal and closes general with the closing-modal
    // reason.
    press(SDLK_ESCAPE);
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(closed, (Closes{{"general", TabCloseContext::ClosingModal}}));
    {
        std::lock_guard lock(get_ui_mutex());
        modal->get_context().open();
        // Controls is hidden; an id no tab has is also passed here, and the test only goes on.
        modal->set_tab_visible("controls", false);
        modal->set_tab_visible("missing", false);
        modal->get_context().close();
        closed.clear();
        // Reopening on general, the tab that was active, closes it as a switch.
        modal->open();
    }
    EXPECT_EQ(closed, (Closes{{"general", TabCloseContext::SwitchingTab}})) << "reopening on the same tab closes it as a switch";
    frames(1);
    // From tab 0, Next Tab skips the hidden controls tab and lands on 2.
    tab_key(SDLK_F17);
    EXPECT_EQ(modal->get_active_tab(), 2) << "hidden tabs are skipped";
    // F16 is Previous Tab: from 2 it goes to 0, then wraps back to 2.
    tab_key(SDLK_F16);
    tab_key(SDLK_F16);
    EXPECT_EQ(modal->get_active_tab(), 2) << "Previous Tab wraps the other way";
}

namespace {

// Asks for up to 8 samples; max_samples is set before the base SetUp, which passes it to the UI.
class UIMultisampleTest : public UIRenderTest {
protected:
    void SetUp() override
    {
        max_samples = 8;
        UIRenderTest::SetUp();
    }
};

} // namespace

TEST_F(UIMultisampleTest, EdgesTakeTheCoverageOfTheirSamples)
{
    // The count the UI got may be lower than asked, limited by the device, but must be more than
    // 1.
    const uint32_t samples = get_ui_sample_count();
    ASSERT_GT(samples, 1u) << "the device offers multisampling for the UI's format";
    EXPECT_LE(samples, 8u);
    {
        std::lock_guard lock(get_ui_mutex());
        const ContextId context = create_context();
        context.open();
        box(context, context.get_root_element(), 0, 0, 320, 240, {0, 0, 0, 255});
        Element* tilted = box(context, context.get_root_element(), 100, 60, 120, 120, {255, 255, 255, 255});
        // A white square tilted 20 degrees over black gives edges that cross pixels at many
        // angles.
        tilted->set_rotation(20.f);
        context.close();
        show_context(context);
    }
    frames(2);
    const Lumira::Screenshot shot = screenshot();
    EXPECT_EQ(pixel(shot, 160, 120), (std::array<uint8_t, 4>{255, 255, 255, 255})) << "inside: every sample covered";
    EXPECT_EQ(pixel(shot, 5, 5), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    // Along the edges a pixel is white in proportion to its covered samples: k / samples of 255.
    int partial = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t v = pixel(shot, x, y)[0];
            if (v == 0 || v == 255)
                continue;
            ++partial;
            // A pixel's value should be a whole number of samples' worth of white: with 4 samples,
            // 191 gives k = 191 * 4 / 255 = 2.996, close to 3.
            const float k = float(v) * float(samples) / 255.f;
            EXPECT_NEAR(k, std::round(k), 0.05f) << x << "," << y;
        }
    EXPECT_GT(partial, 100) << "the tilted edges are smoothed";
}

// A config page with tabs, header and footer buttons, a toggle, an icon toggle, a slider, a
// select, a radio and a text input, drawn at double scale and checked against the reference.
TEST_F(UIRenderTest, EveryWidgetDrawsAndMatchesTheReference)
{
    {
        std::lock_guard lock(get_ui_mutex());
        const ContextId context = create_context();
        context.open();
        Document* root = context.get_root_element();
        box(context, root, 0, 0, 320, 240, *theme::get_color(1));
        // The window is a quarter of the 1080 lines the UI is measured in: shown larger to be seen.
        Element* page = context.create_div_element(root);
        page->set_position(Position::Absolute);
        page->set_left(0, Unit::Px);
        page->set_top(0, Unit::Px);
        page->set_width(160, Unit::Px);
        page->set_height(120, Unit::Px);
        // Scaled by 2 from the top-left corner, the 160 by 120 page fills the 320 by 240 window.
        page->set_scale_2d(2, 2);
        page->get_library_element()->SetProperty("transform-origin", "0 0");
        auto* frame = context.create_element<ConfigPage>(page, 0u);
        TabSet* tabs = context.create_element<TabSet>(frame->show_header()->left);
        for (const char* name : {"General", "Controls", "Sound"})
            tabs->add_tab(name);
        tabs->set_active_tab(1, false);
        context.create_element<PillButton>(frame->header->right, "Reset", "", ButtonStyle::Secondary, 32);
        Element* left = frame->body->left;
        context.create_label_with_style(left, "Options", LabelStyle::Normal);
        auto* on = context.create_element<Toggle>(left, false);
        on->set_checked(true);
        context.create_element<IconToggle>(left, "icons/Cont.svg", "icons/Keyboard.svg", false);
        context.create_element<Slider>(left, SliderType::Percent);
        Element* right = frame->body->right;
        context.create_element<Select>(right, std::vector<SelectOption>{{"Windowed", "w"}, {"Full screen", "f"}}, std::string("f"));
        Radio* radio = context.create_element<Radio>(right);
        radio->add_option("Off");
        radio->add_option("On");
        auto* field = context.create_element<TextInput>(right, true);
        field->set_input_text("name");
        context.create_element<Button>(frame->show_footer()->right, "Apply", ButtonStyle::Primary, 48);
        context.create_element<IconButton>(frame->footer->left, std::string("icons/Close.svg"), ButtonStyle::Tertiary, 32);
        context.close();
        show_context(context);
    }
    frames(3);
    const Lumira::Screenshot shot = screenshot();
    // The bottom-right corner keeps the colour of the theme box drawn first, so the page's content
    // leaves it uncovered.
    EXPECT_EQ(pixel(shot, 319, 239), (std::array<uint8_t, 4>{0x07, 0x0F, 0x22, 255})) << "the page leaves the background";
    expect_reference(shot, "ui_widgets.png");
}
