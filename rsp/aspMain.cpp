// The audio microcode's command loop: fetches the task's command list into DMEM in chunks
// and runs each command through the handler table of the microcode data.
#include <rsp/aspMain.hpp>

#include "src/commands.hpp"

#include <cstdio>

namespace tivra::aspmain {
namespace {

// Where the loop resumes after a refill: the first resume also clears segment 0.
constexpr uint32_t resume_task_start = 0x10C0;
constexpr uint32_t resume_refill = 0x1130;

// Fetches the next chunk of at most 320 bytes of the list into the command buffer.
void fill_command_buffer(Machine& m) {
    // r27 holds the bytes left in the list and r28 its RDRAM address; a negative remainder reads
    // as 0 bytes.
    const auto remaining = static_cast<int32_t>(m.r[27]);
    const uint32_t len = remaining <= static_cast<int32_t>(command_buffer_size)
                             ? static_cast<uint32_t>(std::max(remaining, 0))
                             : command_buffer_size;
    m.read(command_buffer, m.r[28], len);
    // r29 is the read position in the command buffer and r30 the bytes left in it; run's inner
    // loop consumes both.
    m.r[29] = command_buffer;
    m.r[30] = len;
}

// Runs the handler whose key it is; false when the key names none.
bool run_handler(Machine& m, uint32_t key, uint32_t w0, uint32_t w1) {
    // next_command runs nothing, so a table entry holding its key simply skips that command.
    switch (static_cast<HandlerKey>(key)) {
    case HandlerKey::next_command: return true;
    case HandlerKey::clear_buffer: clear_buffer(m, w0, w1); return true;
    case HandlerKey::load_buffer: load_buffer(m, w0, w1); return true;
    case HandlerKey::save_buffer: save_buffer(m, w0, w1); return true;
    case HandlerKey::load_adpcm_book: load_adpcm_book(m, w0, w1); return true;
    case HandlerKey::set_segment: set_segment(m, w0, w1); return true;
    case HandlerKey::set_buffers: set_buffers(m, w0, w1); return true;
    case HandlerKey::set_volume: set_volume(m, w0, w1); return true;
    case HandlerKey::interleave: interleave(m, w0, w1); return true;
    case HandlerKey::move_buffer: move_buffer(m, w0, w1); return true;
    case HandlerKey::set_loop: set_loop(m, w0, w1); return true;
    case HandlerKey::adpcm_decode: adpcm_decode(m, w0, w1); return true;
    case HandlerKey::pole_filter: pole_filter(m, w0, w1); return true;
    case HandlerKey::resample: resample(m, w0, w1); return true;
    case HandlerKey::envelope_mix: envelope_mix(m, w0, w1); return true;
    case HandlerKey::mix: mix(m, w0, w1); return true;
    }
    return false;
}

// Prints the unmatched table value in r2 and all 32 registers, then flushes so the dump appears
// before run returns.
void report_unhandled_jump(const Machine& m, const char* file, int line) {
    std::printf("Unhandled jump target 0x%04X in microcode aspMain, coming from [%s:%d]\n", m.r[2], file,
                line);
    const uint32_t* r = m.r;
    std::printf("Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
                "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
                "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
                "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
                r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15],
                r[16], r[17], r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29],
                r[30], r[31]);
    std::fflush(stdout);
}

} // namespace

// Loads the task record's list address and size, fetches the first chunk, then runs commands until
// the list is used up or an entry names no handler. r23 and r24 hold state_area and buffer_words
// before any command runs.
uint32_t run(uint8_t* rdram, uint8_t* dmem) {
    Machine m{};
    m.rdram = rdram;
    m.dmem = dmem;
    m.r[23] = state_area;
    m.r[24] = buffer_words;
    m.r[28] = m.word(task_data_ptr);
    m.r[27] = m.word(task_data_size);
    m.r[5] = resume_task_start;
    fill_command_buffer(m);
    for (;;) {
        // Segment 0 is zeroed only on the first pass; r5 then switches to the refill value.
        if (m.r[5] == resume_task_start) {
            m.set_word(segment_table, 0);
            m.r[5] = resume_refill;
        }
        do {
            // An empty list, or the bytes after the last whole command, run nothing.
            if (static_cast<int32_t>(m.r[30]) < 8) {
                return exit_done;
            }
            // Each command is two words. All four cursors advance by 8 before the handler runs, so
            // handlers see r28 and r27 already past the command.
            const uint32_t w0 = m.word(m.r[29]);
            const uint32_t w1 = m.word(m.r[29] + 4);
            m.r[26] = w0;
            m.r[25] = w1;
            m.r[28] += 8;
            m.r[27] -= 8;
            m.r[29] += 8;
            m.r[30] -= 8;
            // This is the opcode byte times 2, a byte offset into the table of 16-bit entries.
            // Example: w0 = 0x0B000000 gives r1 = 0x16.
            m.r[1] = (w0 >> 23) & 0xFE;
            // The entry is kept sign-extended in r2, which the unhandled-jump report prints.
            m.r[2] = static_cast<uint32_t>(static_cast<int32_t>(m.shalf(handler_table + m.r[1])));
            if (!run_handler(m, (m.r[2] & 0xFFF) | 0x1000, w0, w1)) {
                report_unhandled_jump(m, __FILE__, __LINE__);
                return exit_unhandled_jump;
            }
        } while (static_cast<int32_t>(m.r[30]) > 0);
        // Once the chunk is consumed, another fetch happens only while RDRAM bytes remain.
        if (static_cast<int32_t>(m.r[27]) <= 0) {
            return exit_done;
        }
        fill_command_buffer(m);
    }
}

} // namespace tivra::aspmain

uint32_t aspMain(uint8_t* rdram, uint32_t /*ucode_addr*/) {
    return tivra::aspmain::run(rdram, tivra::rsp::dmem);
}
