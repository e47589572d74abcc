/* Replaces the cartridge's per-frame rumble_update: the motor is never started, and each
 * call is recorded by the mod's native library. */
void record_frame(void);

void quiet_rumble_update(void) {
    record_frame();
}
