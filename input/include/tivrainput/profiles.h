// Binding profiles, the player-to-profile map and the identities of known controllers.
// Every operation is safe to call from any thread: the registry is guarded by one
// reader-writer lock, and readers get copies, never references into the storage.
#pragma once

#include "tivrainput/game_input.h"
#include "tivrainput/input_device.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace tivrainput {

inline constexpr int max_players = 128;

// Slot 0 is the primary binding, slot 1 the secondary one.
using InputMappings = std::array<std::array<InputField, 2>, num_game_inputs>;

struct InputProfile {
    std::string key;
    std::string name;
    InputDevice device = InputDevice::COUNT;
    InputMappings mappings{};
    bool custom = false;
};

// Identity of a physical controller. Two identities name the same controller exactly when
// their hashes are equal; the serial takes no part in the hash.
struct ControllerGuid {
    uint64_t hash = 0;
    std::string serial;
    uint32_t vendor = 0;
    uint32_t product = 0;
    uint32_t version = 0;
    uint32_t crc16 = 0;
};

struct ControllerEntry {
    ControllerGuid guid;
    int32_t profile = -1;
};

// Profiles. Indices never change; profiles are never removed.
int32_t add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom);
int32_t find_profile(const std::string& key);
std::string get_profile_key(int32_t profile);
std::string get_profile_name(int32_t profile);
InputDevice get_profile_device(int32_t profile);
bool is_profile_custom(int32_t profile);
int32_t get_profile_count();
std::vector<int32_t> get_custom_profiles(InputDevice device);

// Registers "keyboard_sp" and "controller_sp" and gives them to player 0.
void register_default_profiles();
int32_t get_default_keyboard_profile();
int32_t get_default_controller_profile();
int32_t find_keyboard_player_profile(int32_t player);
int32_t get_or_create_keyboard_player_profile(int32_t player);
std::string controller_profile_key(const ControllerGuid& guid);

// Bindings. An input above 23 throws std::out_of_range; a slot of 2 or more reads as an
// empty binding and is never written.
InputField get_profile_binding(int32_t profile, GameInput input, int slot);
void set_profile_binding(int32_t profile, GameInput input, int slot, InputField field);
InputMappings get_profile_mappings(int32_t profile);
void clear_input_binding(int32_t profile, GameInput input);
void reset_input_binding(int32_t profile, InputDevice device, GameInput input);
// A per-player keyboard profile of a committed player is emptied; any other profile takes
// the device defaults.
void reset_profile_bindings(int32_t profile, InputDevice device);
void reset_profile_to_defaults(int32_t profile, InputDevice device);

// Players 0 to 127; others are ignored and read -1.
void set_player_profile(int32_t player, int32_t profile, InputDevice device);
int32_t get_player_profile(int32_t player, InputDevice device);

// Controllers.
uint64_t controller_guid_hash(uint32_t vendor, uint32_t product, uint32_t version, uint32_t crc16);
ControllerGuid make_controller_guid(SDL_GameController* controller);
int32_t add_controller(const ControllerGuid& guid, int32_t profile);
int32_t find_controller(const ControllerGuid& guid);
ControllerGuid get_controller_guid(int32_t index);
int32_t get_controller_entry_profile(int32_t index);
int32_t get_controller_count();
int32_t find_controller_profile(SDL_GameController* controller);

} // namespace tivrainput
