/* The game's memory map. The boot segment (image offset 0x1000, 1 MiB) is placed at the
 * entry address 0x8021ED00. The routines that the port's patches replace or call lie at
 * the game's own addresses; the rest of the code, its data and its zero-initialised data
 * fill the room after the boot routines, below 0x802447C0. The save handler's routines lie in a
 * second code section (image offset 0x8CAEA0) at 0x801E7000.
 * The game's records with fixed addresses are defined in game_data.ld. Above 8 MiB lie
 * the patch area (0x80801000) and, from 0x8F000000, the import area, where the
 * natives are linked (natives.ld, written by tivra-program-tool). */
OUTPUT_ARCH(mips)
ENTRY(entry_point)

INCLUDE natives.ld
INCLUDE game_data.ld

SECTIONS {
    /* The game's second code section, the save handler's, copied in before it starts. It
     * comes first so that its files' code and read-only data land here. */
    .save 0x801E7000 : AT(0x8CAEA0) {
        . = 0x801F57B0 - 0x801E7000; KEEP(*(.text.at_801F57B0))
        . = 0x801F58E8 - 0x801E7000; KEEP(*(.text.at_801F58E8))
        . = 0x801F6264 - 0x801E7000; KEEP(*(.text.at_801F6264))
        . = 0x801F67E4 - 0x801E7000; KEEP(*(.text.at_801F67E4))
        . = 0x801F6AF4 - 0x801E7000; KEEP(*(.text.at_801F6AF4))
        . = 0x801F6BD0 - 0x801E7000; KEEP(*(.text.at_801F6BD0))
        . = 0x801F74B0 - 0x801E7000; KEEP(*(.text.at_801F74B0))
        . = 0x801F75A4 - 0x801E7000; KEEP(*(.text.at_801F75A4))
        . = 0x801F76E4 - 0x801E7000; KEEP(*(.text.at_801F76E4))
        *save_handler.c.o(.text .text.[!ae]* .rodata .rodata.* .data .data.*)
    }
    ASSERT(. <= 0x80210E90, "the save handler overruns its section")
    .boot 0x8021ED00 : AT(0x1000) {
        KEEP(*(.text.entry))
        . = 0x80220714 - 0x8021ED00; KEEP(*(.text.at_80220714))
        . = 0x80220730 - 0x8021ED00; KEEP(*(.text.at_80220730))
        . = 0x80220E70 - 0x8021ED00; KEEP(*(.text.at_80220E70))
        . = 0x80220F50 - 0x8021ED00; KEEP(*(.text.at_80220F50))
        *(.text) *(.text.[!ae]*)
        . = ALIGN(16);
        *(.rodata .rodata.*)
        . = ALIGN(16);
        *(.data .data.*)
        /* The zero-initialised data lies in the gap before the routines at fixed addresses;
         * the entry clears it. */
        . = ALIGN(16);
        bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(16);
        bss_end = .;
        . = 0x802447C0 - 0x8021ED00; KEEP(*(.text.at_802447C0))
        . = 0x80244870 - 0x8021ED00; KEEP(*(.text.at_80244870))
        . = 0x80244930 - 0x8021ED00; KEEP(*(.text.at_80244930))
        . = 0x802475D8 - 0x8021ED00; KEEP(*(.text.at_802475D8))
        . = 0x8024C414 - 0x8021ED00; KEEP(*(.text.at_8024C414))
        . = 0x8024E4F4 - 0x8021ED00; KEEP(*(.text.at_8024E4F4))
        . = 0x8024F520 - 0x8021ED00; KEEP(*(.text.at_8024F520))
        . = 0x8024FC2C - 0x8021ED00; KEEP(*(.text.at_8024FC2C))
        . = 0x802502EC - 0x8021ED00; KEEP(*(.text.at_802502EC))
        . = 0x802507C8 - 0x8021ED00; KEEP(*(.text.at_802507C8))
        . = 0x802559F8 - 0x8021ED00; KEEP(*(.text.at_802559F8))
        . = 0x80258B78 - 0x8021ED00; KEEP(*(.text.at_80258B78))
        . = 0x80259450 - 0x8021ED00; KEEP(*(.text.at_80259450))
        . = 0x80259C24 - 0x8021ED00; KEEP(*(.text.at_80259C24))
        . = 0x80259CCC - 0x8021ED00; KEEP(*(.text.at_80259CCC))
        . = 0x8025B2B8 - 0x8021ED00; KEEP(*(.text.at_8025B2B8))
        . = 0x8025E2CC - 0x8021ED00; KEEP(*(.text.at_8025E2CC))
        . = 0x8025E67C - 0x8021ED00; KEEP(*(.text.at_8025E67C))
        . = 0x80260300 - 0x8021ED00; KEEP(*(.text.at_80260300))
        . = 0x80260650 - 0x8021ED00; KEEP(*(.text.at_80260650))
        . = 0x802609D0 - 0x8021ED00; KEEP(*(.text.at_802609D0))
        . = 0x80260C20 - 0x8021ED00; KEEP(*(.text.at_80260C20))
        . = 0x80260D7C - 0x8021ED00; KEEP(*(.text.at_80260D7C))
        . = 0x802613C8 - 0x8021ED00; KEEP(*(.text.at_802613C8))
        . = 0x80261570 - 0x8021ED00; KEEP(*(.text.at_80261570))
        . = 0x802639B4 - 0x8021ED00; KEEP(*(.text.at_802639B4))
        . = 0x80264264 - 0x8021ED00; KEEP(*(.text.at_80264264))
        . = 0x80266248 - 0x8021ED00; KEEP(*(.text.at_80266248))
        . = 0x80267A9C - 0x8021ED00; KEEP(*(.text.at_80267A9C))
        . = 0x80267CDC - 0x8021ED00; KEEP(*(.text.at_80267CDC))
        . = 0x802682A4 - 0x8021ED00; KEEP(*(.text.at_802682A4))
        . = 0x8026A378 - 0x8021ED00; KEEP(*(.text.at_8026A378))
        . = 0x8026A6F0 - 0x8021ED00; KEEP(*(.text.at_8026A6F0))
        . = 0x8026AF6C - 0x8021ED00; KEEP(*(.text.at_8026AF6C))
        . = 0x8026B10C - 0x8021ED00; KEEP(*(.text.at_8026B10C))
        . = 0x802701A8 - 0x8021ED00; KEEP(*(.text.at_802701A8))
        . = 0x80270D20 - 0x8021ED00; KEEP(*(.text.at_80270D20))
        . = 0x80270E50 - 0x8021ED00; KEEP(*(.text.at_80270E50))
        . = 0x80270F7C - 0x8021ED00; KEEP(*(.text.at_80270F7C))
        . = 0x802712FC - 0x8021ED00; KEEP(*(.text.at_802712FC))
        . = 0x80271358 - 0x8021ED00; KEEP(*(.text.at_80271358))
        . = 0x80271CE4 - 0x8021ED00; KEEP(*(.text.at_80271CE4))
        . = 0x80271FD0 - 0x8021ED00; KEEP(*(.text.at_80271FD0))
        . = 0x80272ED8 - 0x8021ED00; KEEP(*(.text.at_80272ED8))
        . = 0x80274868 - 0x8021ED00; KEEP(*(.text.at_80274868))
        . = 0x80274AA4 - 0x8021ED00; KEEP(*(.text.at_80274AA4))
        . = 0x80274B40 - 0x8021ED00; KEEP(*(.text.at_80274B40))
        . = 0x80275390 - 0x8021ED00; KEEP(*(.text.at_80275390))
        . = 0x802753C0 - 0x8021ED00; KEEP(*(.text.at_802753C0))
        . = 0x80275478 - 0x8021ED00; KEEP(*(.text.at_80275478))
        . = 0x80276E50 - 0x8021ED00; KEEP(*(.text.at_80276E50))
        . = 0x80278324 - 0x8021ED00; KEEP(*(.text.at_80278324))
        . = 0x80279EE8 - 0x8021ED00; KEEP(*(.text.at_80279EE8))
        . = 0x8027C4C8 - 0x8021ED00; KEEP(*(.text.at_8027C4C8))
        . = 0x8027F1F8 - 0x8021ED00; KEEP(*(.text.at_8027F1F8))
        . = 0x80280F34 - 0x8021ED00; KEEP(*(.text.at_80280F34))
        . = 0x80281E44 - 0x8021ED00; KEEP(*(.text.at_80281E44))
        . = 0x80282224 - 0x8021ED00; KEEP(*(.text.at_80282224))
        . = 0x8028273C - 0x8021ED00; KEEP(*(.text.at_8028273C))
        . = 0x80282C80 - 0x8021ED00; KEEP(*(.text.at_80282C80))
        . = 0x8028376C - 0x8021ED00; KEEP(*(.text.at_8028376C))
        . = 0x80284E54 - 0x8021ED00; KEEP(*(.text.at_80284E54))
        . = 0x80285CC0 - 0x8021ED00; KEEP(*(.text.at_80285CC0))
        . = 0x80286C60 - 0x8021ED00; KEEP(*(.text.at_80286C60))
        . = 0x80287530 - 0x8021ED00; KEEP(*(.text.at_80287530))
        . = 0x80287C68 - 0x8021ED00; KEEP(*(.text.at_80287C68))
        . = 0x80288DF0 - 0x8021ED00; KEEP(*(.text.at_80288DF0))
        . = 0x80289EF4 - 0x8021ED00; KEEP(*(.text.at_80289EF4))
        . = 0x8028A0A0 - 0x8021ED00; KEEP(*(.text.at_8028A0A0))
        . = 0x8028A1D0 - 0x8021ED00; KEEP(*(.text.at_8028A1D0))
        . = 0x8028B3E0 - 0x8021ED00; KEEP(*(.text.at_8028B3E0))
        . = 0x8028B4C4 - 0x8021ED00; KEEP(*(.text.at_8028B4C4))
        . = 0x8028CB30 - 0x8021ED00; KEEP(*(.text.at_8028CB30))
        . = 0x8028E9E4 - 0x8021ED00; KEEP(*(.text.at_8028E9E4))
        . = 0x8028FCD4 - 0x8021ED00; KEEP(*(.text.at_8028FCD4))
        . = 0x802917B0 - 0x8021ED00; KEEP(*(.text.at_802917B0))
        . = 0x80292EB8 - 0x8021ED00; KEEP(*(.text.at_80292EB8))
        . = 0x80295120 - 0x8021ED00; KEEP(*(.text.at_80295120))
        . = 0x802976E8 - 0x8021ED00; KEEP(*(.text.at_802976E8))
        . = 0x802A45D4 - 0x8021ED00; KEEP(*(.text.at_802A45D4))
        . = 0x802AD7D4 - 0x8021ED00; KEEP(*(.text.at_802AD7D4))
        . = 0x802C1DD0 - 0x8021ED00; KEEP(*(.text.at_802C1DD0))
        . = 0x802CEEFC - 0x8021ED00; KEEP(*(.text.at_802CEEFC))
        . = 0x802D4A50 - 0x8021ED00; KEEP(*(.text.at_802D4A50))
        . = 0x802D4F20 - 0x8021ED00; KEEP(*(.text.at_802D4F20))
        . = 0x802D4F68 - 0x8021ED00; KEEP(*(.text.at_802D4F68))
        . = 0x802D4FC0 - 0x8021ED00; KEEP(*(.text.at_802D4FC0))
        . = 0x802D5114 - 0x8021ED00; KEEP(*(.text.at_802D5114))
        . = 0x802D53B0 - 0x8021ED00; KEEP(*(.text.at_802D53B0))
        . = 0x802D5410 - 0x8021ED00; KEEP(*(.text.at_802D5410))
        . = 0x802D56A0 - 0x8021ED00; KEEP(*(.text.at_802D56A0))
        . = 0x802D5810 - 0x8021ED00; KEEP(*(.text.at_802D5810))
        . = 0x802D5A80 - 0x8021ED00; KEEP(*(.text.at_802D5A80))
        . = 0x802D6C8C - 0x8021ED00; KEEP(*(.text.at_802D6C8C))
        . = 0x802D76C0 - 0x8021ED00; KEEP(*(.text.at_802D76C0))
        . = 0x802D7C4C - 0x8021ED00; KEEP(*(.text.at_802D7C4C))
        . = 0x802D81B0 - 0x8021ED00; KEEP(*(.text.at_802D81B0))
        . = 0x802D81F0 - 0x8021ED00; KEEP(*(.text.at_802D81F0))
        . = 0x802D8220 - 0x8021ED00; KEEP(*(.text.at_802D8220))
        . = 0x802D8310 - 0x8021ED00; KEEP(*(.text.at_802D8310))
        . = 0x802D9D68 - 0x8021ED00; KEEP(*(.text.at_802D9D68))
    }
    ASSERT(. <= 0x802E6820, "the program reaches the game's audio microcode")
    /* The audio microcode where the game keeps it: its text, and the data block that the
     * host's translation of it reads. */
    .audio_ucode_text 0x802E68F0 : AT(0x802E68F0 - 0x8021ED00 + 0x1000) {
        KEEP(*(.audio_ucode_text))
    }
    .audio_ucode_data 0x8030EB90 : AT(0x8030EB90 - 0x8021ED00 + 0x1000) {
        KEEP(*(.audio_ucode_data))
    }
    /* Every routine at a fixed address must be listed above. */
    .unplaced : { *(.text.at_*) }
    ASSERT(SIZEOF(.unplaced) == 0, "a routine at a fixed address is not placed by this script")
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug*) *(.note*) }
}
