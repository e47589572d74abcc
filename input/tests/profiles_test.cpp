/*
 * Tests the profile registry. Profiles are stored by index and found by key; each holds a name, a
 * device, a custom flag and a binding table indexed by GameInput and slot. A per-player map links
 * player index and device to a profile. Known controllers are stored by GUID hash, each with a
 * profile. A listener in test_support resets all of this before every test, so indexes start at 0.
 */
#include "tivrainput/profiles.h"

#include "test_support.h"
#include "tivrainput/default_mappings.h"
#include "tivrainput/player_assignment.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <stdexcept>

using namespace tivrainput;

namespace {

// Values of InputField's first member that appear in the expected bindings; the tests only compare
// them.
constexpr uint32_t keyboard = 1, digital = 3;

TEST(Profiles, DefaultProfilesAndPlayerZero) {
    // The defaults take indexes 0 and 1 in registration order, player 0 maps to them, and they
    // start unbound.
    register_default_profiles();
    EXPECT_EQ(find_profile("keyboard_sp"), 0);
    EXPECT_EQ(find_profile("controller_sp"), 1);
    EXPECT_EQ(get_default_keyboard_profile(), 0);
    EXPECT_EQ(get_default_controller_profile(), 1);
    EXPECT_EQ(get_profile_name(0), "Keyboard (SP)");
    EXPECT_EQ(get_profile_device(1), InputDevice::Controller);
    EXPECT_EQ(get_player_profile(0, InputDevice::Controller), 1);
    EXPECT_EQ(get_player_profile(0, InputDevice::Keyboard), 0);
    EXPECT_EQ(get_profile_binding(0, GameInput::A, 0), InputField{});
}

TEST(Profiles, AddKeepsExistingProfile) {
    int32_t pad = add_profile("pad", "Pad", InputDevice::Controller, true);
    int32_t keys = add_profile("keys", "Keys", InputDevice::Keyboard, true);
    // A profile with device COUNT still counts toward the total but is listed under no device.
    add_profile("odd", "Odd", InputDevice::COUNT, true);
    // Adding an existing key returns its index and keeps the first name, device and custom flag.
    EXPECT_EQ(add_profile("pad", "Other", InputDevice::Keyboard, false), pad);
    EXPECT_EQ(get_profile_name(pad), "Pad");
    EXPECT_EQ(get_profile_device(pad), InputDevice::Controller);
    EXPECT_TRUE(is_profile_custom(pad));
    EXPECT_EQ(get_profile_count(), 3);
    EXPECT_EQ(get_custom_profiles(InputDevice::Controller), std::vector<int32_t>{pad});
    EXPECT_EQ(get_custom_profiles(InputDevice::Keyboard), std::vector<int32_t>{keys});
    EXPECT_TRUE(get_custom_profiles(InputDevice::COUNT).empty());
    EXPECT_EQ(find_profile("missing"), -1);
}

TEST(Profiles, BindingSlots) {
    int32_t p = add_profile("p", "P", InputDevice::Keyboard, false);
    set_profile_binding(p, GameInput::B, 1, {keyboard, 5});
    set_profile_binding(p, GameInput::B, 2, {keyboard, 6});
    EXPECT_EQ(get_profile_binding(p, GameInput::B, 1), (InputField{keyboard, 5}));
    // Slot 2 reads back empty after being written.
    EXPECT_EQ(get_profile_binding(p, GameInput::B, 2), InputField{});
    EXPECT_THROW(get_profile_binding(p, GameInput::COUNT, 0), std::out_of_range);
    // get and set both check the GameInput range; COUNT and 30 throw std::out_of_range.
    EXPECT_THROW(set_profile_binding(p, static_cast<GameInput>(30), 0, {}), std::out_of_range);

    // Clearing empties every slot of that input; slot 1 was the one set.
    clear_input_binding(p, GameInput::B);
    EXPECT_EQ(get_profile_binding(p, GameInput::B, 1), InputField{});

    set_profile_binding(p, GameInput::A, 1, {keyboard, 9});
    // Resetting one input loads the keyboard default into slot 0 and empties slot 1.
    reset_input_binding(p, InputDevice::Keyboard, GameInput::A);
    EXPECT_EQ(get_profile_binding(p, GameInput::A, 0), (InputField{keyboard, 44}));
    EXPECT_EQ(get_profile_binding(p, GameInput::A, 1), InputField{});
}

TEST(Profiles, ResetWholeProfile) {
    register_default_profiles();
    int32_t pad = add_profile("pad", "Pad", InputDevice::Controller, false);
    // Resetting a whole profile fills every input from the given device's defaults, here two
    // controller slots.
    reset_profile_bindings(pad, InputDevice::Controller);
    EXPECT_EQ(get_profile_binding(pad, GameInput::APPLY_MENU, 0), (InputField{digital, 3}));
    EXPECT_EQ(get_profile_binding(pad, GameInput::APPLY_MENU, 1), (InputField{digital, 6}));

    reset_profile_bindings(0, InputDevice::Keyboard);
    EXPECT_EQ(get_profile_binding(0, GameInput::APPLY_MENU, 0), (InputField{keyboard, 9}));
    EXPECT_EQ(get_profile_binding(0, GameInput::APPLY_MENU, 1), InputField{});

    // COUNT has no defaults, so the reset leaves the profile empty.
    reset_profile_bindings(pad, InputDevice::COUNT);
    EXPECT_EQ(get_profile_binding(pad, GameInput::APPLY_MENU, 0), InputField{});
}

TEST(Profiles, KeyboardPlayerProfileOfCommittedPlayerResetsToNothing) {
    int32_t player1 = get_or_create_keyboard_player_profile(1);
    EXPECT_EQ(get_profile_key(player1), "keyboard_mp_player_1");
    // The key uses the index as given, while the display name counts from one: index 2 becomes
    // Player 3.
    EXPECT_EQ(get_profile_name(get_or_create_keyboard_player_profile(2)), "Keyboard (Player 3)");
    EXPECT_EQ(find_keyboard_player_profile(1), player1);
    // Only created profiles are found; index 5 was never requested.
    EXPECT_EQ(find_keyboard_player_profile(5), -1);

    // Uncommitted, a keyboard player profile takes the keyboard defaults.
    reset_profile_bindings(player1, InputDevice::Keyboard);
    EXPECT_EQ(get_profile_binding(player1, GameInput::A, 0), (InputField{keyboard, 44}));

    start_player_assignment();
    add_keyboard_player();
    add_keyboard_player();
    // Two committed keyboard players make index 1 a committed keyboard player.
    commit_player_assignment();
    // Once committed, that player's keyboard profile resets to no bindings instead of the
    // defaults.
    reset_profile_bindings(player1, InputDevice::Keyboard);
    EXPECT_EQ(get_profile_binding(player1, GameInput::A, 0), InputField{});
}

TEST(Profiles, PlayerMap) {
    set_player_profile(3, 5, InputDevice::Keyboard);
    // Writes with device COUNT or player 128 are ignored.
    set_player_profile(3, 7, InputDevice::COUNT);
    set_player_profile(128, 7, InputDevice::Keyboard);
    EXPECT_EQ(get_player_profile(3, InputDevice::Keyboard), 5);
    // An unset controller entry reads 0; COUNT and out-of-range players read -1.
    EXPECT_EQ(get_player_profile(3, InputDevice::Controller), 0);
    EXPECT_EQ(get_player_profile(3, InputDevice::COUNT), -1);
    EXPECT_EQ(get_player_profile(128, InputDevice::Keyboard), -1);
}

TEST(Profiles, ControllerProfileKeys) {
    ControllerGuid guid{0, "abc", 1234, 5678, 1, 0};
    // The key lists serial, vendor, product, version and crc16 in decimal; the hash field is not
    // part of it.
    EXPECT_EQ(controller_profile_key(guid), "SERIAL_abc_VID_1234_PID_5678_VERSION_1_CRC16_0");
    guid.serial.clear();
    EXPECT_EQ(controller_profile_key(guid), "SERIAL__VID_1234_PID_5678_VERSION_1_CRC16_0");
}

TEST(Profiles, IdentityHashIsXxh3OfLittleEndianWords) {
    const uint8_t bytes[16] = {0xD2, 0x04, 0, 0, 0x2E, 0x16, 0, 0, 1, 0, 0, 0, 0xEE, 0xD3, 0, 0};
    // Four 32-bit little-endian words, one per argument in order, hashed by XXH3 with seed 0.
    EXPECT_EQ(controller_guid_hash(1234, 5678, 1, 0xD3EE), XXH3_64bits_withSeed(bytes, sizeof(bytes), 0));
    // Swapping vendor and product changes the hash, so argument order matters.
    EXPECT_NE(controller_guid_hash(1234, 5678, 1, 0), controller_guid_hash(5678, 1234, 1, 0));
}

TEST(Profiles, KnownControllersAreKeyedByHash) {
    ControllerGuid first{controller_guid_hash(1, 2, 3, 4), "one", 1, 2, 3, 4};
    ControllerGuid twin = first;
    twin.serial = "two";
    // The twin has the same hash but another serial.
    EXPECT_EQ(add_controller(first, 4), 0);
    // Adding it returns the same entry. The first serial stays, and the profile becomes the newer
    // 6.
    EXPECT_EQ(add_controller(twin, 6), 0);
    EXPECT_EQ(get_controller_count(), 1);
    EXPECT_EQ(get_controller_guid(0).serial, "one");
    EXPECT_EQ(get_controller_entry_profile(0), 6);
    EXPECT_EQ(find_controller(twin), 0);
    // A default GUID matches no entry, and a null controller finds no profile.
    EXPECT_EQ(find_controller(ControllerGuid{}), -1);
    EXPECT_EQ(find_controller_profile(nullptr), -1);
}

class ProfilesSdl : public test::SdlTest {};

TEST_F(ProfilesSdl, IdentityOfAConnectedController) {
    test::VirtualController pad(0x045E, 0x028E);
    SDL_GameController* controller = SDL_GameControllerOpen(pad.device_index());
    ASSERT_NE(controller, nullptr);
    // The identity is built from an opened controller; version and crc16 are checked against SDL's
    // own GUID breakdown.
    ControllerGuid guid = make_controller_guid(controller);
    Uint16 vendor, product, version, crc16;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(pad.joystick()), &vendor, &product, &version, &crc16);
    EXPECT_EQ(guid.vendor, 0x045Eu);
    EXPECT_EQ(guid.product, 0x028Eu);
    EXPECT_EQ(guid.version, version);
    EXPECT_EQ(guid.crc16, crc16);
    // A virtual joystick reports no serial, so the serial is empty.
    EXPECT_EQ(guid.serial, "");
    EXPECT_EQ(guid.hash, controller_guid_hash(0x045E, 0x028E, version, crc16));

    EXPECT_EQ(find_controller_profile(controller), -1);
    add_controller(guid, 9);
    // After add_controller, the same open controller resolves to the stored profile.
    EXPECT_EQ(find_controller_profile(controller), 9);
    SDL_GameControllerClose(controller);
}

} // namespace
