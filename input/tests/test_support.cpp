/*
 * Implements the shared test helpers. A gtest listener resets the process-wide input state, the
 * fake UI and the fake runtime before every test. VirtualController wraps an SDL virtual joystick
 * and records rumble requests. SdlTest starts SDL, installs the injected keyboard and routes
 * queued events through the input event pump. The remaining free functions build bare SDL events.
 * SdlTest::SetUp must run before any VirtualController is made, and connect pumps so the hot-plug
 * reaches the input state.
 */
#include "test_support.h"

#include "tivrainput/event_pump.h"
#include "tivrainput/input_reset.h"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

namespace test {
namespace {

// Input state is process-wide: every test starts from the start-up state.
class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        tivrainput::reset_input_state();
        fake::ui() = {};
        fake::reset_runtime();
    }
};

// Runs during static initialisation, before any test starts. gtest's listener list takes ownership
// of the listener.
const bool reset_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

} // namespace

VirtualController::VirtualController(uint16_t vendor, uint16_t product, const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    // userdata lets the static on_rumble reach this object. The class cannot be copied, so the
    // pointer stays valid for the joystick's lifetime.
    desc.userdata = this;
    desc.Rumble = on_rumble;
    // A negative index means the attach failed; the expectation reports SDL's error text.
    device_index_ = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device_index_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_index_);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
}

VirtualController::~VirtualController() {
    // The joystick is closed before the virtual device is detached.
    SDL_JoystickClose(joystick_);
    SDL_JoystickDetachVirtual(device_index_);
}

void VirtualController::set_button(SDL_GameControllerButton button, bool pressed) {
    SDL_JoystickSetVirtualButton(joystick_, button, pressed ? 1 : 0);
    // Updating right away makes the new state visible without waiting for the next pump.
    SDL_JoystickUpdate();
}

void VirtualController::set_axis(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    SDL_JoystickUpdate();
}

int VirtualController::on_rumble(void* userdata, uint16_t, uint16_t high) {
    auto* self = static_cast<VirtualController*>(userdata);
    // Returning -1 reports the rumble as failed to SDL. Otherwise only the high-frequency strength
    // is recorded.
    if (self->refuse_rumble) {
        return -1;
    }
    self->rumble_high.push_back(high);
    return 0;
}

void SdlTest::SetUp() {
    // With labels off, buttons keep their positional meaning on any pad.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0)
        << SDL_GetError();
    // Installed after SDL starts; install also releases every held key.
    Keyboard::install();
}

void SdlTest::TearDown() {
    // Controllers declared in a test body are destroyed before TearDown, so they detach before SDL
    // shuts down.
    SDL_Quit();
}

void SdlTest::push(SDL_Event event) {
    // SDL_PushEvent returns 1 when the event was queued.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void SinglePlayerTest::SetUp() {
    SdlTest::SetUp();
    tivrainput::register_default_profiles();
    // Defaults are loaded only after the built-in profiles exist; single-player mode is switched
    // on last.
    tivrainput::reset_profile_to_defaults(tivrainput::get_default_keyboard_profile(),
                                          tivrainput::InputDevice::Keyboard);
    tivrainput::reset_profile_to_defaults(tivrainput::get_default_controller_profile(),
                                          tivrainput::InputDevice::Controller);
    tivrainput::set_single_player_mode(true);
}

void SdlTest::pump() {
    tivrainput::handle_events();
}

void SdlTest::connect(const VirtualController& controller) {
    pump();
    // The pump has to turn the attach into a tracked controller, or the test stops here.
    ASSERT_NE(tivrainput::find_controller_state(controller.instance_id()), nullptr);
}

std::array<uint8_t, SDL_NUM_SCANCODES> Keyboard::keys{};
uint16_t Keyboard::modifiers = 0;

void Keyboard::install() {
    release_all();
    tivrainput::set_keyboard_source([] {
        // The snapshot points into the static key array, so later press calls show up without
        // reinstalling.
        return tivrainput::KeyboardSnapshot{keys.data(), static_cast<int>(keys.size()), modifiers};
    });
}

SDL_Event key_down(SDL_Scancode scancode, uint16_t modifiers, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event button_down(int32_t instance_id, uint8_t button) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.which = instance_id;
    event.cbutton.button = button;
    return event;
}

SDL_Event axis_motion(int32_t instance_id, uint8_t axis, int16_t value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = instance_id;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

SDL_Event sensor_update(int32_t instance_id, int32_t sensor, float x, float y, float z, uint32_t timestamp) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERSENSORUPDATE;
    event.csensor.which = instance_id;
    event.csensor.sensor = sensor;
    event.csensor.data[0] = x;
    event.csensor.data[1] = y;
    event.csensor.data[2] = z;
    event.csensor.timestamp = timestamp;
    return event;
}

} // namespace test
