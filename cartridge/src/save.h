/* The save handler: a thread of its own in the game's second code section, which loads the
 * player record and the best times from EEPROM when it starts and writes them when the
 * game asks. */
#ifndef CARTRIDGE_SAVE_H
#define CARTRIDGE_SAVE_H

#include "os.h"

#define SAVE_RECORD_BYTES 256
#define SAVE_BLOCK_STAMP 63
#define SAVE_BLOCK_TIMES 32
#define SAVE_ROM 0x8CAEA0
#define SAVE_VRAM 0x801E7000
#define SAVE_SIZE 0x29E90
/* The best-time entries the stand-in keeps, the time the save gives entry n, and entry
 * n's index byte in the record's pattern. */
#define SAVE_TIMED_ENTRIES 6
#define SAVE_TIME(n) (1000 + 111 * (n))
#define SAVE_INDEX(n) ((0x92 + (n)) ^ 0x5A)

extern u8 player_records[];
extern u8 chosen_player;
extern u8 eeprom_in_use;
extern u32 save_route_word;
extern OSMesgQueue save_requests;
extern u8 time_slots[];

void save_handler_start(void);

#endif
