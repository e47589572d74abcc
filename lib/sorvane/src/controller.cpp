/*
 * Emulates the console's controller and rumble calls on top of the host's input callbacks. A
 * channel count, set by controller_init or controller_set_channels, bounds every per-channel loop.
 * Status queries fill the game's status array from the host's connected-device info. Pad reads
 * turn the host's buttons and stick floats into the game's pad structs through convert_stick.
 * Rumble calls act only on a record that motor_init marked as initialised, and query and read
 * starts post a controller event.
 */
#include "sorvane/controller.hpp"

#include "sorvane/callbacks.hpp"
#include "sorvane/events.hpp"
#include "sorvane/guest_memory.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {

constexpr uint16_t controller_type_standard = 5;
constexpr uint32_t device_type_standard = 1;
constexpr uint32_t accessory_rumble = 1;
constexpr uint32_t motor_initialised = 0x8;

// Offsets in the game's rumble record.
constexpr uint32_t motor_status = 0x00;
constexpr uint32_t motor_queue = 0x04;
constexpr uint32_t motor_channel = 0x08;
constexpr uint32_t motor_bank = 0x65;

constexpr int32_t motor_no_pak = 1;
constexpr int32_t motor_no_controller = 4;
constexpr int32_t motor_not_initialised = 5;
constexpr int32_t motor_device_error = 11;

// Written and read by console threads.
uint32_t channel_count = 0;

struct DeviceInfo {
    uint32_t type;
    uint32_t accessory;
};

// Splits the host's 64-bit answer: the low word is the device type and the high word is the
// accessory. Callers check that the callback exists before calling this.
DeviceInfo device_info(int channel) {
    const uint64_t info = input_callbacks().get_connected_device_info(channel);
    return DeviceInfo{static_cast<uint32_t>(info), static_cast<uint32_t>(info >> 32)};
}

// Fills one 4-byte status entry {u16 type, u8 status, u8 error} per channel.
uint8_t fill_status(uint8_t* rdram, uint32_t status_array) {
    // Returns one bit per channel that answered; for example, devices on channels 0 and 2 give
    // 0b101. A channel with no device, or no callback, gets only its error byte written, and its
    // type and status bytes keep their old values.
    uint8_t pattern = 0;
    for (uint32_t channel = 0; channel < channel_count; channel++) {
        const uint32_t entry = status_array + channel * 4;
        if (input_callbacks().get_connected_device_info == nullptr) {
            store_byte(rdram, entry + 3, controller_error_no_response);
            continue;
        }
        const DeviceInfo info = device_info(static_cast<int>(channel));
        if (info.type == 0) {
            store_byte(rdram, entry + 3, controller_error_no_response);
            continue;
        }
        // Only the standard device type maps to the game's standard controller type; any other
        // type is stored as 0 but still counts as present.
        store_half(rdram, entry, info.type == device_type_standard ? controller_type_standard : 0);
        store_byte(rdram, entry + 2, info.accessory != 0 ? 1 : 0);
        store_byte(rdram, entry + 3, controller_error_none);
        pattern |= static_cast<uint8_t>(1u << channel);
    }
    return pattern;
}

// Returns not-initialised unless motor_init set the initialised bit. With the bit set it returns
// 0, even when the host has no rumble callback.
int32_t motor_access(uint8_t* rdram, uint32_t accessory, bool on) {
    if ((load_word(rdram, accessory + motor_status) & motor_initialised) == 0) {
        return motor_not_initialised;
    }
    if (input_callbacks().set_rumble != nullptr) {
        input_callbacks().set_rumble(static_cast<int>(load_word(rdram, accessory + motor_channel)), on);
    }
    return 0;
}

} // namespace

StickBytes convert_stick(float x, float y) {
    constexpr float pi = std::numbers::pi_v<float>;
    // The length is clamped to 1, so (3, 4) counts as a full tilt in the same direction. Input (0,
    // 0) gives a radius of 0 and bytes {0, 0}.
    const float magnitude = std::min(std::sqrt(x * x + y * y), 1.0f);
    const float angle = std::atan2(y, x);
    // The angle is folded into a quarter turn and then into its distance from the nearest axis, so
    // the radius below depends on direction as well as magnitude.
    const float octant = std::fmod(2.0f * pi + angle, pi / 2.0f);
    const float from_axis = octant <= pi / 4.0f ? octant : pi / 2.0f - octant;
    const float edge = std::sin(pi - from_axis - 1.3941457f);
    const float radius = 80.7239f / edge * magnitude;
    return StickBytes{static_cast<int8_t>(static_cast<int32_t>(std::cos(angle) * radius)),
                      static_cast<int8_t>(static_cast<int32_t>(std::sin(angle) * radius))};
}

int32_t controller_init(uint8_t* rdram, uint8_t* bit_pattern, uint32_t status_array) {
    // Resets the count to the maximum, overriding any earlier controller_set_channels.
    channel_count = controller_count_max;
    *bit_pattern = fill_status(rdram, status_array);
    return 0;
}

int32_t controller_set_channels(uint32_t count) {
    // Keeps the low byte and caps it at the maximum; for example, 0x104 gives 4 if the maximum
    // allows it.
    channel_count = std::min<uint32_t>(count & 0xFF, controller_count_max);
    return 0;
}

int32_t controller_start_query() {
    send_controller_event();
    return 0;
}

void controller_get_query(uint8_t* rdram, uint32_t status_array) {
    fill_status(rdram, status_array);
}

int32_t controller_start_read() {
    if (input_callbacks().poll_input != nullptr) {
        input_callbacks().poll_input();
    }
    send_controller_event();
    return 0;
}

// Only the first channel_count pads are written. On a failed read only err_no changes, so the
// previous buttons and stick stay.
void controller_get_read(OSContPad (&pads)[controller_count_max]) {
    for (uint32_t channel = 0; channel < channel_count; channel++) {
        OSContPad& pad = pads[channel];
        uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (input_callbacks().get_input != nullptr &&
            input_callbacks().get_input(static_cast<int>(channel), &buttons, &x, &y)) {
            const StickBytes stick = convert_stick(x, y);
            pad.button = buttons;
            pad.stick_x = stick.x;
            pad.stick_y = stick.y;
            pad.err_no = controller_error_none;
        } else {
            pad.err_no = controller_error_no_response;
        }
    }
}

uint32_t controller_channel_count() {
    return channel_count;
}

int32_t motor_init(uint8_t* rdram, uint32_t queue, uint32_t accessory, int32_t channel) {
    // These fields are written before any check. A failed init therefore leaves status 0, and
    // later motor_start and motor_stop return not-initialised.
    store_word(rdram, accessory + motor_queue, queue);
    store_word(rdram, accessory + motor_channel, static_cast<uint32_t>(channel));
    store_byte(rdram, accessory + motor_bank, 0xFF);
    store_word(rdram, accessory + motor_status, 0);
    if (input_callbacks().get_connected_device_info == nullptr) {
        return motor_no_controller;
    }
    const DeviceInfo info = device_info(channel);
    // The checks run in order: no callback or a non-standard device gives no-controller, no
    // accessory gives no-pak, and any accessory other than rumble gives a device error.
    if (info.type != device_type_standard) {
        return motor_no_controller;
    }
    if (info.accessory == 0) {
        return motor_no_pak;
    }
    if (info.accessory != accessory_rumble) {
        return motor_device_error;
    }
    store_word(rdram, accessory + motor_status, motor_initialised);
    return 0;
}

int32_t motor_start(uint8_t* rdram, uint32_t accessory) {
    return motor_access(rdram, accessory, true);
}

int32_t motor_stop(uint8_t* rdram, uint32_t accessory) {
    return motor_access(rdram, accessory, false);
}

int32_t controller_call_stub(uint32_t, uint32_t) {
    return 0;
}

void input_call_stub() {}

} // namespace sorvane
