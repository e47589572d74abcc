// The audio command handlers. Each takes the command's two words and works on DMEM and
// the emulated memory through the machine.
#ifndef TIVRA_ASPMAIN_COMMANDS_HPP
#define TIVRA_ASPMAIN_COMMANDS_HPP

#include "machine.hpp"

namespace tivra::aspmain {

void clear_buffer(Machine& m, uint32_t w0, uint32_t w1);
void load_buffer(Machine& m, uint32_t w0, uint32_t w1);
void save_buffer(Machine& m, uint32_t w0, uint32_t w1);
void load_adpcm_book(Machine& m, uint32_t w0, uint32_t w1);
void set_segment(Machine& m, uint32_t w0, uint32_t w1);
void set_buffers(Machine& m, uint32_t w0, uint32_t w1);
void set_volume(Machine& m, uint32_t w0, uint32_t w1);
void interleave(Machine& m, uint32_t w0, uint32_t w1);
void move_buffer(Machine& m, uint32_t w0, uint32_t w1);
void set_loop(Machine& m, uint32_t w0, uint32_t w1);
void adpcm_decode(Machine& m, uint32_t w0, uint32_t w1);
void pole_filter(Machine& m, uint32_t w0, uint32_t w1);
void resample(Machine& m, uint32_t w0, uint32_t w1);
void envelope_mix(Machine& m, uint32_t w0, uint32_t w1);
void mix(Machine& m, uint32_t w0, uint32_t w1);

} // namespace tivra::aspmain

#endif
