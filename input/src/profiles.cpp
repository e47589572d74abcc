/*
 * Keeps the input-profile registry. Profiles live in a vector and are named by their index; each
 * holds two bindings per game input, and a key map keeps keys unique. The registry also holds each
 * player's profile per device, and the known controllers keyed by a hash of their SDL GUID fields.
 * All state sits in one Registry behind a shared_mutex, taken shared for reads and unique for
 * writes; the *_locked helpers expect the caller to hold it already. Profile indices stay valid
 * because nothing here removes a single profile; only reset_profiles empties the whole registry.
 */
#include "tivrainput/profiles.h"

#include "state_reset.h"

#include "tivrainput/default_mappings.h"
#include "tivrainput/player_assignment.h"

#include <SDL2/SDL.h>
#include <xxhash.h>

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace tivrainput {
namespace {

// player_profiles holds, for each player, one profile index per device, indexed by the device's
// enum value. The custom lists hold indices of custom profiles in creation order, and the two *_sp
// fields stay -1 until register_default_profiles runs.
struct Registry {
    std::vector<InputProfile> profiles;
    std::unordered_map<std::string, int32_t> profile_by_key;
    std::vector<int32_t> custom_controller_profiles;
    std::vector<int32_t> custom_keyboard_profiles;
    int32_t keyboard_sp = -1;
    int32_t controller_sp = -1;
    std::array<std::array<int32_t, 2>, max_players> player_profiles{};
    std::vector<ControllerEntry> controllers;
    // Maps controller_guid_hash values to indices into controllers, so two pads that differ only
    // in serial share one entry.
    std::unordered_map<uint64_t, int32_t> controller_by_hash;
};

// Written by the UI and event threads, read by the game thread's controller read-out.
std::shared_mutex registry_mutex;
Registry registry;

// Throws std::out_of_range for COUNT or anything past it. Callers run it before locking, so the
// throw leaves no lock held.
size_t input_index(GameInput input) {
    size_t index = static_cast<size_t>(input);
    if (index >= num_game_inputs) {
        throw std::out_of_range("game input out of range");
    }
    return index;
}

// vector::at throws for a bad index; -1 converts to a huge size_t and throws too.
InputProfile& profile_at(int32_t profile) {
    return registry.profiles.at(static_cast<size_t>(profile));
}

// A key that is already present returns its existing index and ignores the new name, device and
// custom flag, so loading cannot retype a profile. New profiles start with empty mappings, and
// only custom Controller or Keyboard profiles enter the custom lists.
int32_t add_profile_locked(const std::string& key, const std::string& name, InputDevice device, bool custom) {
    auto found = registry.profile_by_key.find(key);
    if (found != registry.profile_by_key.end()) {
        return found->second;
    }
    int32_t index = static_cast<int32_t>(registry.profiles.size());
    registry.profiles.push_back(InputProfile{key, name, device, {}, custom});
    registry.profile_by_key.emplace(key, index);
    if (custom && device == InputDevice::Controller) {
        registry.custom_controller_profiles.push_back(index);
    } else if (custom && device == InputDevice::Keyboard) {
        registry.custom_keyboard_profiles.push_back(index);
    }
    return index;
}

int32_t find_profile_locked(const std::string& key) {
    auto found = registry.profile_by_key.find(key);
    return found == registry.profile_by_key.end() ? -1 : found->second;
}

// The key uses the zero-based player number. The display name built elsewhere shows player + 1, so
// player 0 becomes Keyboard (Player 1).
std::string keyboard_player_key(int32_t player) {
    return "keyboard_mp_player_" + std::to_string(player);
}

// The default list may hold zero, one or more fields. The first two fill slots 0 and 1, missing
// ones become empty and extras are dropped.
void reset_input_locked(InputProfile& profile, InputDevice device, size_t input) {
    const std::vector<InputField>& defaults = get_default_mapping(device, static_cast<GameInput>(input));
    profile.mappings[input][0] = defaults.size() > 0 ? defaults[0] : InputField{};
    profile.mappings[input][1] = defaults.size() > 1 ? defaults[1] : InputField{};
}

void reset_all_inputs_locked(int32_t profile, InputDevice device) {
    InputProfile& target = profile_at(profile);
    for (size_t input = 0; input < num_game_inputs; input++) {
        reset_input_locked(target, device, input);
    }
}

bool valid_player(int32_t player) {
    return player >= 0 && player < max_players;
}

} // namespace

// Replaces the whole registry, so every index handed out earlier becomes invalid.
void detail::reset_profiles() {
    std::unique_lock lock(registry_mutex);
    registry = {};
}

int32_t add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom) {
    std::unique_lock lock(registry_mutex);
    return add_profile_locked(key, name, device, custom);
}

int32_t find_profile(const std::string& key) {
    std::shared_lock lock(registry_mutex);
    return find_profile_locked(key);
}

std::string get_profile_key(int32_t profile) {
    std::shared_lock lock(registry_mutex);
    return profile_at(profile).key;
}

std::string get_profile_name(int32_t profile) {
    std::shared_lock lock(registry_mutex);
    return profile_at(profile).name;
}

InputDevice get_profile_device(int32_t profile) {
    std::shared_lock lock(registry_mutex);
    return profile_at(profile).device;
}

bool is_profile_custom(int32_t profile) {
    std::shared_lock lock(registry_mutex);
    return profile_at(profile).custom;
}

int32_t get_profile_count() {
    std::shared_lock lock(registry_mutex);
    return static_cast<int32_t>(registry.profiles.size());
}

// Returns a copy of the list; any device other than these two gives an empty vector.
std::vector<int32_t> get_custom_profiles(InputDevice device) {
    std::shared_lock lock(registry_mutex);
    if (device == InputDevice::Controller) {
        return registry.custom_controller_profiles;
    }
    if (device == InputDevice::Keyboard) {
        return registry.custom_keyboard_profiles;
    }
    return {};
}

// Running this again returns the same indices through the duplicate-key path. Player 0 is given
// both single-player profiles.
void register_default_profiles() {
    std::unique_lock lock(registry_mutex);
    registry.keyboard_sp = add_profile_locked("keyboard_sp", "Keyboard (SP)", InputDevice::Keyboard, false);
    registry.controller_sp = add_profile_locked("controller_sp", "Controller (SP)", InputDevice::Controller, false);
    registry.player_profiles[0] = {registry.controller_sp, registry.keyboard_sp};
}

int32_t get_default_keyboard_profile() {
    std::shared_lock lock(registry_mutex);
    return registry.keyboard_sp;
}

int32_t get_default_controller_profile() {
    std::shared_lock lock(registry_mutex);
    return registry.controller_sp;
}

int32_t find_keyboard_player_profile(int32_t player) {
    std::shared_lock lock(registry_mutex);
    return find_profile_locked(keyboard_player_key(player));
}

// Creates the profile with empty mappings on the first call and returns the same index afterwards.
int32_t get_or_create_keyboard_player_profile(int32_t player) {
    std::unique_lock lock(registry_mutex);
    return add_profile_locked(keyboard_player_key(player), "Keyboard (Player " + std::to_string(player + 1) + ")",
                              InputDevice::Keyboard, false);
}

// Unlike controller_guid_hash, the key includes the serial: serial X, vendor 1, product 2, version
// 3 and crc16 4 give SERIAL_X_VID_1_PID_2_VERSION_3_CRC16_4.
std::string controller_profile_key(const ControllerGuid& guid) {
    return "SERIAL_" + guid.serial + "_VID_" + std::to_string(guid.vendor) + "_PID_" + std::to_string(guid.product) +
           "_VERSION_" + std::to_string(guid.version) + "_CRC16_" + std::to_string(guid.crc16);
}

// The input is checked before locking and the slot after. A slot other than 0 or 1 gives an empty
// field instead of throwing.
InputField get_profile_binding(int32_t profile, GameInput input, int slot) {
    size_t index = input_index(input);
    std::shared_lock lock(registry_mutex);
    if (slot < 0 || slot > 1) {
        return {};
    }
    return profile_at(profile).mappings[index][slot];
}

// A bad slot is ignored silently, while a bad input or profile index throws.
void set_profile_binding(int32_t profile, GameInput input, int slot, InputField field) {
    size_t index = input_index(input);
    if (slot < 0 || slot > 1) {
        return;
    }
    std::unique_lock lock(registry_mutex);
    profile_at(profile).mappings[index][slot] = field;
}

InputMappings get_profile_mappings(int32_t profile) {
    std::shared_lock lock(registry_mutex);
    return profile_at(profile).mappings;
}

// Empties both slots of one input, unlike reset_input_binding, which restores the defaults.
void clear_input_binding(int32_t profile, GameInput input) {
    size_t index = input_index(input);
    std::unique_lock lock(registry_mutex);
    profile_at(profile).mappings[index] = {};
}

void reset_input_binding(int32_t profile, InputDevice device, GameInput input) {
    size_t index = input_index(input);
    std::unique_lock lock(registry_mutex);
    reset_input_locked(profile_at(profile), device, index);
}

// A keyboard profile that is some committed player's per-player keyboard profile is emptied
// instead of getting defaults; any other profile is reset to the device's defaults. The lookup and
// the write take the lock separately.
void reset_profile_bindings(int32_t profile, InputDevice device) {
    if (device == InputDevice::Keyboard) {
        uint64_t committed = get_committed_player_count();
        for (uint64_t player = 0; player < committed && player < max_players; player++) {
            if (find_keyboard_player_profile(static_cast<int32_t>(player)) == profile) {
                std::unique_lock lock(registry_mutex);
                profile_at(profile).mappings = {};
                return;
            }
        }
    }
    std::unique_lock lock(registry_mutex);
    reset_all_inputs_locked(profile, device);
}

void reset_profile_to_defaults(int32_t profile, InputDevice device) {
    std::unique_lock lock(registry_mutex);
    reset_all_inputs_locked(profile, device);
}

// Devices other than Controller and Keyboard, and players outside 0 to max_players-1, are ignored.
void set_player_profile(int32_t player, int32_t profile, InputDevice device) {
    if (!valid_player(player) || (device != InputDevice::Controller && device != InputDevice::Keyboard)) {
        return;
    }
    std::unique_lock lock(registry_mutex);
    registry.player_profiles[player][static_cast<size_t>(device)] = profile;
}

int32_t get_player_profile(int32_t player, InputDevice device) {
    if (!valid_player(player) || (device != InputDevice::Controller && device != InputDevice::Keyboard)) {
        return -1;
    }
    std::shared_lock lock(registry_mutex);
    return registry.player_profiles[player][static_cast<size_t>(device)];
}

// Packs the four values little-endian into 16 bytes and hashes them with seed 0, so the hash does
// not depend on host byte order; vendor 0x45E, for example, gives bytes 5E 04 00 00. The serial is
// left out.
uint64_t controller_guid_hash(uint32_t vendor, uint32_t product, uint32_t version, uint32_t crc16) {
    uint8_t bytes[16];
    const uint32_t words[4] = {vendor, product, version, crc16};
    for (int word = 0; word < 4; word++) {
        for (int byte = 0; byte < 4; byte++) {
            bytes[word * 4 + byte] = static_cast<uint8_t>(words[word] >> (8 * byte));
        }
    }
    return XXH3_64bits_withSeed(bytes, sizeof(bytes), 0);
}

// Without a controller or joystick the default guid is returned unchanged. The SDL fields are
// widened from Uint16 before hashing.
ControllerGuid make_controller_guid(SDL_GameController* controller) {
    ControllerGuid guid;
    SDL_Joystick* joystick = controller ? SDL_GameControllerGetJoystick(controller) : nullptr;
    if (joystick == nullptr) {
        return guid;
    }
    const char* serial = SDL_JoystickGetSerial(joystick);
    guid.serial = serial ? serial : "";
    Uint16 vendor = 0, product = 0, version = 0, crc16 = 0;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(joystick), &vendor, &product, &version, &crc16);
    guid.vendor = vendor;
    guid.product = product;
    guid.version = version;
    guid.crc16 = crc16;
    guid.hash = controller_guid_hash(vendor, product, version, crc16);
    return guid;
}

// A known hash keeps its first guid, serial included, and only takes the new profile, returning
// the existing index.
int32_t add_controller(const ControllerGuid& guid, int32_t profile) {
    std::unique_lock lock(registry_mutex);
    auto found = registry.controller_by_hash.find(guid.hash);
    if (found != registry.controller_by_hash.end()) {
        registry.controllers[found->second].profile = profile;
        return found->second;
    }
    int32_t index = static_cast<int32_t>(registry.controllers.size());
    registry.controllers.push_back({guid, profile});
    registry.controller_by_hash.emplace(guid.hash, index);
    return index;
}

int32_t find_controller(const ControllerGuid& guid) {
    std::shared_lock lock(registry_mutex);
    auto found = registry.controller_by_hash.find(guid.hash);
    return found == registry.controller_by_hash.end() ? -1 : found->second;
}

ControllerGuid get_controller_guid(int32_t index) {
    std::shared_lock lock(registry_mutex);
    return registry.controllers.at(static_cast<size_t>(index)).guid;
}

int32_t get_controller_entry_profile(int32_t index) {
    std::shared_lock lock(registry_mutex);
    return registry.controllers.at(static_cast<size_t>(index)).profile;
}

int32_t get_controller_count() {
    std::shared_lock lock(registry_mutex);
    return static_cast<int32_t>(registry.controllers.size());
}

// A zero hash stops with -1. Otherwise it returns the matched entry's profile, not the entry's
// index.
int32_t find_controller_profile(SDL_GameController* controller) {
    ControllerGuid guid = make_controller_guid(controller);
    if (guid.hash == 0) {
        return -1;
    }
    std::shared_lock lock(registry_mutex);
    auto found = registry.controller_by_hash.find(guid.hash);
    return found == registry.controller_by_hash.end() ? -1 : registry.controllers[found->second].profile;
}

} // namespace tivrainput
