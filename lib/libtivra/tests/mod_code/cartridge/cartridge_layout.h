/* Where the fixture mods meet the stand-in cartridge: the routines they hook or replace, at
 * the cartridge's fixed addresses, and the player record that the save handler writes to
 * EEPROM block 0 (a fixed record of the game, see the cartridge's game_data.ld). */
#ifndef MOD_CODE_CARTRIDGE_LAYOUT_H
#define MOD_CODE_CARTRIDGE_LAYOUT_H

#define CARTRIDGE_ROM 0x1000
#define RUMBLE_UPDATE 0x8025B2B8
#define SAVE_ROM 0x8CAEA0
#define SAVE_RECORD 0x801F6264

#define PLAYER_RECORDS ((volatile unsigned char*)0x80364AF0)

/* Bytes of the saved record that the mods write over the game's pattern. */
enum {
    MARK_LISTENER_A = 4,  /* the save event's listener in the mod that declares it */
    MARK_LISTENER_B = 5,  /* its listener in another mod, through a cross-mod import */
    MARK_RETURNS = 7,     /* returns of save_record that the return hook saw */
    MARK_LAST_RETURN = 8  /* 0x10 plus the last return value it read */
};

#endif
