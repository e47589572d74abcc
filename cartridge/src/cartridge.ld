/* The game's memory map. The boot segment (image offset 0x1000, 1 MiB) is placed at the
 * entry address 0x8021ED00. The routines that the port's patches replace lie at the
 * game's own addresses; the rest of the code fills the room after the first of them, the
 * data the room after 0x8028B4C4 and 0x8028FCD4. The save handler's routines lie in a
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
        . = 0x802447C0 - 0x8021ED00; KEEP(*(.text.at_802447C0))
        . = 0x80244870 - 0x8021ED00; KEEP(*(.text.at_80244870))
        . = 0x80244930 - 0x8021ED00; KEEP(*(.text.at_80244930))
        . = 0x802559F8 - 0x8021ED00; KEEP(*(.text.at_802559F8))
        . = 0x8025B2B8 - 0x8021ED00; KEEP(*(.text.at_8025B2B8))
        . = 0x80260300 - 0x8021ED00; KEEP(*(.text.at_80260300))
        . = 0x80260650 - 0x8021ED00; KEEP(*(.text.at_80260650))
        . = 0x80260C20 - 0x8021ED00; KEEP(*(.text.at_80260C20))
        . = 0x80260D7C - 0x8021ED00; KEEP(*(.text.at_80260D7C))
        . = 0x802613C8 - 0x8021ED00; KEEP(*(.text.at_802613C8))
        . = 0x80267A9C - 0x8021ED00; KEEP(*(.text.at_80267A9C))
        . = 0x80267CDC - 0x8021ED00; KEEP(*(.text.at_80267CDC))
        . = 0x802682A4 - 0x8021ED00; KEEP(*(.text.at_802682A4))
        . = 0x80270D20 - 0x8021ED00; KEEP(*(.text.at_80270D20))
        . = 0x80270E50 - 0x8021ED00; KEEP(*(.text.at_80270E50))
        . = 0x80270F7C - 0x8021ED00; KEEP(*(.text.at_80270F7C))
        . = 0x802712FC - 0x8021ED00; KEEP(*(.text.at_802712FC))
        . = 0x80271358 - 0x8021ED00; KEEP(*(.text.at_80271358))
        . = 0x80271CE4 - 0x8021ED00; KEEP(*(.text.at_80271CE4))
        . = 0x80284E54 - 0x8021ED00; KEEP(*(.text.at_80284E54))
        . = 0x8028B3E0 - 0x8021ED00; KEEP(*(.text.at_8028B3E0))
        . = 0x8028B4C4 - 0x8021ED00; KEEP(*(.text.at_8028B4C4))
        . = ALIGN(16);
        *(.rodata .rodata.*)
        . = ALIGN(16);
        *(.data .data.*)
        . = ALIGN(16);
        . = 0x8028FCD4 - 0x8021ED00; KEEP(*(.text.at_8028FCD4))
        /* The zero-initialised data lies in the gap before the game's OS routines; the
         * entry clears it. */
        . = ALIGN(16);
        bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(16);
        bss_end = .;
        . = 0x802D4A50 - 0x8021ED00; KEEP(*(.text.at_802D4A50))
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
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug*) *(.note*) }
}
