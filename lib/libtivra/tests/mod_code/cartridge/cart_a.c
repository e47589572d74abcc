/* Hooks the entry and the return of the cartridge's save_record, declares an event sent
 * before each save with the record, listens to it, and exports a function that marks it. */
#include "cartridge_layout.h"

int tivrahook_get_return_s32(void);
void record_saving(volatile unsigned char* record);

static int returns_seen;
static int last_return;

void on_save_entry(unsigned int player, unsigned int mode) {
    if (mode != 1) {
        return;
    }
    volatile unsigned char* record = PLAYER_RECORDS + 256 * player;
    record_saving(record);
    record[MARK_RETURNS] = (unsigned char)returns_seen;
    record[MARK_LAST_RETURN] = (unsigned char)(0x10 + last_return);
}

void on_save_return(void) {
    last_return = tivrahook_get_return_s32();
    returns_seen++;
}

void mark_record(volatile unsigned char* record, int at, int value) {
    record[at] = (unsigned char)value;
}

void on_saving_a(volatile unsigned char* record) {
    record[MARK_LISTENER_A] = 'A';
}
