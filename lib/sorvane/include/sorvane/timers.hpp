// The console clock (46.875 MHz count units) on the host's monotonic clock, and the game's
// timers on the "Timer Thread".
#pragma once

#include <cstdint>

namespace sorvane {

inline constexpr uint64_t ticks_per_millisecond = 46875;

// Offsets of the fields of the game's timer record.
namespace timer_field {
inline constexpr uint32_t interval = 0x08;
inline constexpr uint32_t fire_time = 0x10;
inline constexpr uint32_t queue = 0x18;
inline constexpr uint32_t message = 0x1C;
} // namespace timer_field

int64_t time_since_start();
uint32_t get_count();
uint64_t get_time();
// The count always follows the host clock.
void set_count(uint32_t count);
void set_time(uint64_t time);
// Host steady-clock nanoseconds of a tick value.
uint64_t ticks_to_nanoseconds(uint64_t ticks);
uint64_t nanoseconds_to_ticks(uint64_t nanoseconds);

int32_t set_timer(uint8_t* rdram, uint32_t timer, uint64_t countdown, uint64_t interval, uint32_t queue,
                  uint32_t message);
int32_t stop_timer(uint32_t timer);

void start_timer_thread(uint8_t* rdram);
// Ends and joins the timer thread; active timers are dropped.
void join_timer_thread();

void sleep_milliseconds(uint32_t milliseconds);

} // namespace sorvane
