/* Depends on cart_a: listens to its save event and marks the record through its export;
 * imports a function of an optional dependency that is not installed. */
#include "cartridge_layout.h"

void mark_record(volatile unsigned char* record, int at, int value);
int absent_func(int x);

void on_saving_b(volatile unsigned char* record) {
    mark_record(record, MARK_LISTENER_B, 'B');
}

int call_absent(int x) {
    return absent_func(x);
}
