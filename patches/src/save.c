/* The player record in the runtime's EEPROM, which keeps it in the save file. The record
 * lies in blocks 0-31; block 63 holds the stamp the game writes once it initialised the
 * save. Only the player chosen at start has a record there. */
#include "patches.h"

extern u8 player_records[];
extern u8 chosen_player;
extern u8 serial_queue[];

#define RECORD_BYTES 256
#define RECORD_BLOCK 0
#define STAMP_BLOCK 63
#define SAVE_STAMP_HIGH 0x87569AB6u
#define SAVE_STAMP_LOW 0xCD076AECu
#define MODE_SAVE 1
#define MODE_LOAD 0
#define RESULT_OK 0
#define RESULT_FAILED 1
#define RESULT_MISMATCH 0x6E382

/* Saves (mode 1) or loads the record of `player`. A load reads into a buffer of its own and
 * hands the record over only when the read succeeded and, for mode 0, the stamp matches:
 * a failed load leaves the record as it was. A player other than the one chosen at start
 * is refused rather than sharing the chosen player's block. */
REPLACEMENT s32 patch_save_record(u32 player, u32 mode) {
    u8* record = player_records + RECORD_BYTES * player;
    if (player != chosen_player) {
        patch_print("save: player %d has no record of its own; player %d keeps the EEPROM's\n", player,
                    chosen_player);
        return RESULT_FAILED;
    }
    if (mode == MODE_SAVE) {
        return osEepromLongWrite(serial_queue, RECORD_BLOCK, record, RECORD_BYTES) == 0 ? RESULT_OK : RESULT_FAILED;
    }
    u8 loaded[RECORD_BYTES] __attribute__((aligned(8)));
    u32 stamp[2] __attribute__((aligned(8)));
    if (osEepromLongRead(serial_queue, RECORD_BLOCK, loaded, RECORD_BYTES) != 0 ||
        osEepromLongRead(serial_queue, STAMP_BLOCK, (u8*)stamp, sizeof(stamp)) != 0) {
        return RESULT_FAILED;
    }
    if (mode == MODE_LOAD && (stamp[0] != SAVE_STAMP_HIGH || stamp[1] != SAVE_STAMP_LOW)) {
        return RESULT_MISMATCH;
    }
    for (u32 i = 0; i < RECORD_BYTES; i++) {
        record[i] = loaded[i];
    }
    return RESULT_OK;
}
