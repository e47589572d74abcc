/* The save handler on the runtime's EEPROM, which keeps it in the save file: the player
 * record in blocks 0-31, best times two to a block from block 32, and block 63 holding the
 * stamp the game writes once it initialised the save. Only the player chosen at start has
 * a record there. */
#include "patches.h"

extern u8 player_records[];
extern u8 chosen_player;
extern u8 serial_queue[];
extern u8 eeprom_in_use;
extern u32 game_mode_word[2];
extern u32 save_route_word;
extern u32 memory_save_word;
extern u8 record_memory_copy[];
extern u8 record_second_copy[];
extern u8 pak_state[];
extern u32 pak_file_numbers[];
extern char pak_file_name[];
extern char pak_file_extension[];
extern u16 time_tables[];
extern u8 time_slots[];
extern u8 best_time_image[];
extern u8 save_thread_record[];
extern u8 save_stack_top[];
extern u8 save_requests[];
extern OSMesg save_request_messages[];
extern u8 save_retraces[];
extern OSMesg save_retrace_messages[];
extern u8 save_replies[];
extern OSMesg save_reply_messages[];
extern u8 save_client[];
extern u8 save_thread_entry[];

void game_convert_pak_name(char* name);
void game_write_record_check(u8* record, u32 size);
void game_read_save_stamp(u32 player, u8* stamp);
void game_add_scheduler_client(void* sc, void* client, void* queue, u32 word, u32 kind);

#define RECORD_BYTES 256
#define RECORD_BLOCK 0
#define TIMES_BLOCK 32
#define SAVE_STAMP_HIGH 0x87569AB6u
#define SAVE_STAMP_LOW 0xCD076AECu
#define MODE_SAVE 1
#define MODE_LOAD 0
#define RESULT_OK 0
#define RESULT_FAILED 1
#define RESULT_MISMATCH 0x6E382
#define STATUS_OFFSET 0x18
#define INDEX_OFFSET 0x92
#define TIME_CHECK 0x55AA
#define PAK_TRIES 3
#define PAK_FILE_BYTES 3552
#define MODE_EEPROM_HIGH 0x00400000u
#define PAK_COMPANY_CODE 0x3430
#define PAK_GAME_CODE 0x4E544B45

s32 tivra_os_return_one_80204550(void* pak, u32 company, u32 game, char* name, char* extension, u32* file);
s32 tivra_os_return_one_8020480C(void* pak, u32 file, u32 mode, u32 offset, u32 size, u8* buffer);

/* The save handler's code section, its thread, queues and retrace notices. */
REPLACEMENT void patch_save_handler_start(void) {
    tivra_load_overlays(0x8CAEA0, 0x801E7000, 0x29E90);
    osCreateThread(save_thread_record, 2, save_thread_entry, 0, save_stack_top, 11);
    osCreateMesgQueue(save_requests, save_request_messages, 8);
    osCreateMesgQueue(save_retraces, save_retrace_messages, 1);
    osCreateMesgQueue(save_replies, save_reply_messages, 8);
    game_convert_pak_name(pak_file_name);
    game_convert_pak_name(pak_file_extension);
    patch_print("current pak file size is %d bytes\n", PAK_FILE_BYTES);
    patch_print("current playerInfo size is %d bytes\n", RECORD_BYTES);
    game_add_scheduler_client(scheduler, save_client, save_retraces, 1, 3);
    osStartThread(save_thread_record);
}

/* The record check the patches do without: loads are checked by the stamp. */
REPLACEMENT s32 patch_check_record(u8* record, u32 size) {
    (void)record;
    (void)size;
    return RESULT_OK;
}

static s32 eeprom_route(void) {
    return eeprom_in_use != 0 || (game_mode_word[0] == MODE_EEPROM_HIGH && game_mode_word[1] == 0);
}

static s32 stamp_matches(u32 player) {
    u32 stamp[2] __attribute__((aligned(8))) = {0, 0};
    game_read_save_stamp(player, (u8*)stamp);
    return stamp[0] == SAVE_STAMP_HIGH && stamp[1] == SAVE_STAMP_LOW;
}

static void copy_bytes(u8* to, const u8* from, u32 count) {
    for (u32 i = 0; i < count; i++) {
        to[i] = from[i];
    }
}

/* Tries the pak's file calls as the game does: three finds, then three transfers. */
static s32 pak_route(u32 player, u32 mode, u8* record) {
    s32 result = 1;
    for (u32 i = 0; i < PAK_TRIES && result != 0; i++) {
        result = tivra_os_return_one_80204550(pak_state, PAK_COMPANY_CODE, PAK_GAME_CODE, pak_file_name,
                                              pak_file_extension, &pak_file_numbers[player]);
    }
    if (result != 0) {
        return result;
    }
    result = 1;
    for (u32 i = 0; i < PAK_TRIES && result != 0; i++) {
        result = tivra_os_return_one_8020480C(pak_state, pak_file_numbers[player], mode, 0, RECORD_BYTES, record);
    }
    return result;
}

/* Saves (mode 1) or loads (mode 0; other modes read without checks) the record of
 * `player`. A load reads into a buffer of its own and hands the record over only when the
 * read succeeded and, for mode 0, the stamp matches: a failed load leaves the record as it
 * was. A player other than the one chosen at start is refused rather than sharing the
 * chosen player's block. */
REPLACEMENT s32 patch_save_record(u32 player, u32 mode) {
    u8* record = player_records + RECORD_BYTES * player;
    if (mode == MODE_SAVE) {
        for (u32 i = 0; i < RECORD_BYTES; i++) {
            patch_print("0x%x, ", record[i]);
        }
        patch_print("\n");
        game_write_record_check(record, RECORD_BYTES);
    } else {
        patch_print("\n");
    }
    if (!eeprom_route()) {
        return pak_route(player, mode, record);
    }
    if (player != chosen_player) {
        patch_print("save: player %d has no record of its own; player %d keeps the EEPROM's\n", player,
                    chosen_player);
        return RESULT_FAILED;
    }
    const s32 memory_only = save_route_word == 0 || memory_save_word != 0;
    if (mode == MODE_SAVE) {
        if (memory_only) {
            copy_bytes(record_memory_copy, record, RECORD_BYTES);
            copy_bytes(record_second_copy, record, RECORD_BYTES);
            return RESULT_OK;
        }
        return osEepromLongWrite(serial_queue, RECORD_BLOCK, record, RECORD_BYTES) == 0 ? RESULT_OK
                                                                                         : RESULT_FAILED;
    }
    u8 loaded[RECORD_BYTES] __attribute__((aligned(8)));
    if (memory_only) {
        copy_bytes(loaded, record_memory_copy, RECORD_BYTES);
    } else if (osEepromLongRead(serial_queue, RECORD_BLOCK, loaded, RECORD_BYTES) != 0) {
        return RESULT_FAILED;
    }
    if (mode == MODE_LOAD && (patch_check_record(loaded, RECORD_BYTES) != 0 || !stamp_matches(player))) {
        return RESULT_MISMATCH;
    }
    copy_bytes(record, loaded, RECORD_BYTES);
    if (memory_only) {
        copy_bytes(record_second_copy, loaded, RECORD_BYTES);
    }
    return RESULT_OK;
}

static u16* time_slot(u32 player, u32 entry) {
    const u8* record = player_records + RECORD_BYTES * player;
    return &time_tables[16 * player + time_slots[record[INDEX_OFFSET + entry]]];
}

/* Entries the game keeps out of the time table. */
static s32 untimed(u32 entry) { return entry == 38 || entry == 47 || entry == 49; }

/* Writes (mode 1) best-time entry `entry`, or reads its block and takes the times of the
 * entry and the next one whose status says they were done. Another player than the one
 * chosen at start is refused rather than overwriting the chosen player's times. */
REPLACEMENT s32 patch_best_time_entry(u32 player, u32 entry, u32 mode) {
    if (eeprom_in_use == 0) {
        return RESULT_OK;
    }
    /* The blocks hold the chosen player's times only. */
    if (chosen_player != player) {
        PATCH_ASSERT_REPORT(pn==playerNumberAtStart);
        return RESULT_FAILED;
    }
    const u32 block = TIMES_BLOCK + entry / 2;
    u8* buffer = best_time_image + 8 * (entry / 2);
    if (mode == MODE_SAVE) {
        u16* stored = (u16*)(best_time_image + 4 * entry);
        const u16 time = *time_slot(player, entry);
        stored[0] = time;
        stored[1] = time ^ TIME_CHECK;
        patch_print("%d %d EEWRITE %x %x\n", entry, time, block, buffer);
        osEepromWrite(serial_queue, block, buffer);
        return RESULT_OK;
    }
    osEepromRead(serial_queue, block, buffer);
    s32 result = RESULT_OK;
    const u8* record = player_records + RECORD_BYTES * player;
    for (u32 n = entry; n <= entry + 1; n++) {
        const u8 status = record[STATUS_OFFSET + n];
        if (status < 1 || status > 5 || untimed(n)) {
            continue;
        }
        const u16* stored = (const u16*)(best_time_image + 4 * n);
        *time_slot(player, n) = stored[0];
        patch_print("%d EETIMES: %d %d\n", n, stored[0], stored[1] ^ TIME_CHECK);
        if ((stored[0] ^ stored[1] ^ TIME_CHECK) != 0) {
            result = RESULT_MISMATCH;
        }
    }
    return result;
}
