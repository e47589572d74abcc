// The console's controller and rumble calls, answered from the host's input callbacks.
#pragma once

#include <cstdint>

namespace sorvane {

inline constexpr int controller_count_max = 4;
inline constexpr uint8_t controller_error_none = 0;
inline constexpr uint8_t controller_error_no_response = 8;

struct OSContPad {
    uint16_t button;
    int8_t stick_x;
    int8_t stick_y;
    uint8_t err_no;
    uint8_t spare;
};

struct StickBytes {
    int8_t x;
    int8_t y;
};
// Maps the unit circle onto the console stick's octagonal range.
StickBytes convert_stick(float x, float y);

int32_t controller_init(uint8_t* rdram, uint8_t* bit_pattern, uint32_t status_array);
int32_t controller_set_channels(uint32_t count);
int32_t controller_start_query();
void controller_get_query(uint8_t* rdram, uint32_t status_array);
int32_t controller_start_read();
void controller_get_read(OSContPad (&pads)[controller_count_max]);
uint32_t controller_channel_count();

int32_t motor_init(uint8_t* rdram, uint32_t queue, uint32_t accessory, int32_t channel);
int32_t motor_start(uint8_t* rdram, uint32_t accessory);
int32_t motor_stop(uint8_t* rdram, uint32_t accessory);
int32_t controller_call_stub(uint32_t first, uint32_t second);
void input_call_stub();

} // namespace sorvane
