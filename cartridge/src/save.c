/* The save handler: a thread of its own that writes the player record to EEPROM when the
 * game asks, then the stamp that marks the save as initialised. */
#include "game.h"

#define SAVE_BLOCK_STAMP 63

static OSThread save_thread_record;
static u64 save_stack[0x100];
static OSMesgQueue request_queue;
static OSMesg request_messages[4];
static OSMesgQueue eeprom_queue;
static OSMesg eeprom_messages[1];
static u8 player_record[256] __attribute__((aligned(8)));
static const u32 save_stamp[2] __attribute__((aligned(8))) = {0x87569AB6, 0xCD076AEC};

/* The record: a fixed signature and pattern, then the frame count of the save. */
static void fill_record(u32 frame) {
    player_record[0] = 'T';
    player_record[1] = 'S';
    player_record[2] = 'K';
    player_record[3] = '1';
    for (u32 i = 4; i < 252; i++) {
        player_record[i] = (u8)(i ^ 0x5A);
    }
    player_record[252] = (u8)(frame >> 24);
    player_record[253] = (u8)(frame >> 16);
    player_record[254] = (u8)(frame >> 8);
    player_record[255] = (u8)frame;
}

static void save_thread(void* arg) {
    (void)arg;
    for (;;) {
        OSMesg message;
        osRecvMesg(&request_queue, &message, OS_MESG_BLOCK);
        fill_record((u32)message);
        osEepromLongWrite(&eeprom_queue, SAVE_BLOCK_RECORD, player_record, sizeof(player_record));
        osEepromLongWrite(&eeprom_queue, SAVE_BLOCK_STAMP, (u8*)save_stamp, sizeof(save_stamp));
    }
}

void save_start(s32 priority) {
    osCreateMesgQueue(&request_queue, request_messages, 4);
    osCreateMesgQueue(&eeprom_queue, eeprom_messages, 1);
    osCreateThread(&save_thread_record, THREAD_SAVE, save_thread, 0, save_stack + 0x100, priority);
    osStartThread(&save_thread_record);
}

void save_request(u32 frame) { osSendMesg(&request_queue, (OSMesg)frame, OS_MESG_NOBLOCK); }
