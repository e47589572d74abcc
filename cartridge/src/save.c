/* The boot side of the save handler: its code section is copied in and made known before
 * the handler starts, and the game's requests to save reach its queue. */
#include "game.h"
#include "save.h"

AT(8028B3E0) void save_start(void) {
    cartridge_read(0, SAVE_ROM, (void*)SAVE_VRAM, SAVE_SIZE);
    osLoadCode(SAVE_ROM, SAVE_VRAM, SAVE_SIZE);
    eeprom_in_use = 1;
    save_route_word = 1;
    for (u32 n = 0; n < SAVE_TIMED_ENTRIES; n++) {
        time_slots[SAVE_INDEX(n)] = (u8)(SAVE_TIMED_ENTRIES - 1 - n);
    }
    save_handler_start();
}

void save_request(u32 frame) { osSendMesg(&save_requests, (OSMesg)frame, OS_MESG_NOBLOCK); }
