/* The save handler in the game's second code section: the player record in EEPROM blocks
 * 0-31, best times two to a block from block 32, and block 63 holding the stamp written
 * once the save was initialised. */
#include "game.h"
#include "save.h"
#include "scheduler.h"

#define PRIORITY_SAVE 11
#define RESULT_MISMATCH 0x6E382
#define STATUS_OFFSET 0x18
#define INDEX_OFFSET 0x92
#define TIME_CHECK 0x55AA

extern OSThread save_thread_record;
extern u8 save_stack_top[];
extern OSMesg save_request_messages[];
extern OSMesgQueue save_retraces;
extern OSMesg save_retrace_messages[];
extern OSMesgQueue save_replies;
extern OSMesg save_reply_messages[];
extern SchedClient save_client;
extern char pak_file_name[];
extern char pak_file_extension[];
extern OSMesgQueue serial_queue;
extern u16 time_tables[];
extern u8 best_time_image[];
extern s32 save_load_result;
extern u32 save_loaded_sum;
extern s32 best_time_load_results[];
extern u16 time_table_at_load[];

static const u32 save_stamp[2] __attribute__((aligned(8))) = {0x87569AB6, 0xCD076AEC};

/* The pak file's name in the pak's character set: letters count up from 0x1A. */
AT(801F74B0) void convert_pak_name(char* name) {
    for (; *name != 0; name++) {
        if (*name >= 'A' && *name <= 'Z') {
            *name = (char)(*name - 'A' + 0x1A);
        }
    }
}

/* This game's records carry no check bytes: their last word is the frame of the save. */
AT(801F75A4) void write_record_check(u8* record, u32 size) {
    (void)record;
    (void)size;
}

/* 0 when the record carries the game's signature. */
AT(801F76E4) s32 check_record(u8* record, u32 size) {
    (void)size;
    return record[0] == 'T' && record[1] == 'S' && record[2] == 'K' && record[3] == '1' ? 0 : 1;
}

AT(801F6AF4) void write_save_stamp(void) {
    osEepromLongWrite(&serial_queue, SAVE_BLOCK_STAMP, (u8*)save_stamp, sizeof(save_stamp));
}

AT(801F6BD0) void read_save_stamp(u32 player, u8* stamp) {
    (void)player;
    if (eeprom_in_use) {
        osEepromLongRead(&serial_queue, SAVE_BLOCK_STAMP, stamp, 8);
    }
}

/* Saves (mode 1) or loads (mode 0) the record of `player`; 0 on success. */
AT(801F6264) s32 save_record(u32 player, u32 mode) {
    u8* record = player_records + SAVE_RECORD_BYTES * player;
    if (mode == 1) {
        write_record_check(record, SAVE_RECORD_BYTES);
        return osEepromLongWrite(&serial_queue, 0, record, SAVE_RECORD_BYTES);
    }
    const s32 result = osEepromLongRead(&serial_queue, 0, record, SAVE_RECORD_BYTES);
    return result != 0 ? result : check_record(record, SAVE_RECORD_BYTES);
}

static u16* time_slot(u32 player, u32 entry) {
    u8* record = player_records + SAVE_RECORD_BYTES * player;
    return &time_tables[16 * player + time_slots[record[INDEX_OFFSET + entry]]];
}

/* Writes (mode 1) or reads the block of best-time entry `entry` and its neighbour. */
AT(801F67E4) s32 best_time_entry(u32 player, u32 entry, u32 mode) {
    u16* block = (u16*)(best_time_image + 8 * (entry / 2));
    u16* stored = (u16*)(best_time_image + 4 * entry);
    if (mode == 1) {
        stored[0] = *time_slot(player, entry);
        stored[1] = stored[0] ^ TIME_CHECK;
        return osEepromWrite(&serial_queue, SAVE_BLOCK_TIMES + entry / 2, (u8*)block);
    }
    osEepromRead(&serial_queue, SAVE_BLOCK_TIMES + entry / 2, (u8*)block);
    const u8* record = player_records + SAVE_RECORD_BYTES * player;
    s32 result = 0;
    for (u32 n = entry; n <= entry + 1; n++) {
        const u8 status = record[STATUS_OFFSET + n];
        const u16* pair = (const u16*)(best_time_image + 4 * n);
        if (status >= 1 && status <= 5) {
            *time_slot(player, n) = pair[0];
            if ((pair[0] ^ pair[1] ^ TIME_CHECK) != 0) {
                result = RESULT_MISMATCH;
            }
        }
    }
    return result;
}

/* The record: a fixed signature and pattern, then the frame of the save. */
static void fill_record(u32 frame) {
    u8* record = player_records + SAVE_RECORD_BYTES * chosen_player;
    record[0] = 'T';
    record[1] = 'S';
    record[2] = 'K';
    record[3] = '1';
    for (u32 i = 4; i < SAVE_RECORD_BYTES - 4; i++) {
        record[i] = (u8)(i ^ 0x5A);
    }
    record[252] = (u8)(frame >> 24);
    record[253] = (u8)(frame >> 16);
    record[254] = (u8)(frame >> 8);
    record[255] = (u8)frame;
}

AT(801F58E8) void save_thread(void* arg) {
    (void)arg;
    save_load_result = save_record(chosen_player, 0);
    u32 sum = 0;
    for (u32 i = 0; i < SAVE_RECORD_BYTES; i++) {
        sum += player_records[SAVE_RECORD_BYTES * chosen_player + i];
    }
    save_loaded_sum = sum;
    for (u32 pair = 0; pair < SAVE_TIMED_ENTRIES / 2; pair++) {
        best_time_load_results[pair] = best_time_entry(chosen_player, 2 * pair, 0);
    }
    for (u32 slot = 0; slot < SAVE_TIMED_ENTRIES; slot++) {
        time_table_at_load[slot] = time_tables[16 * chosen_player + slot];
    }
    for (;;) {
        OSMesg message;
        osRecvMesg(&save_requests, &message, OS_MESG_BLOCK);
        fill_record((u32)message);
        save_record(chosen_player, 1);
        for (u32 n = 0; n < SAVE_TIMED_ENTRIES; n++) {
            *time_slot(chosen_player, n) = (u16)SAVE_TIME(n);
            best_time_entry(chosen_player, n, 1);
        }
        write_save_stamp();
    }
}

AT(801F57B0) void save_handler_start(void) {
    osCreateThread(&save_thread_record, THREAD_SAVE, save_thread, 0, save_stack_top, PRIORITY_SAVE);
    osCreateMesgQueue(&save_requests, save_request_messages, 8);
    osCreateMesgQueue(&save_retraces, save_retrace_messages, 1);
    osCreateMesgQueue(&save_replies, save_reply_messages, 8);
    convert_pak_name(pak_file_name);
    convert_pak_name(pak_file_extension);
    scheduler_add_client(&scheduler, &save_client, &save_retraces, 1, SCHED_CLIENT_RETRACE);
    osStartThread(&save_thread_record);
}
