/* The patch image at 0x80801000: the new functions, the replacements, the exported print,
 * then read-only data and initialised data; the zero-initialised patch memory follows at
 * 0x8080FCA0 outside the image. Natives lie in the import area (natives.ld). */
OUTPUT_ARCH(mips)

INCLUDE natives.ld
INCLUDE patch_game.ld

/* Zero-initialised patch memory at fixed places above the image. */
extended_display_lists = 0x80811D60; /* two per-frame buffers of 0x3A980 bytes */
rdp_done_deferred = 0x8088A3D0;      /* byte: a display processor's end waits for the release */
audio_parity = 0x8088A3D4;           /* retraces seen, for the audio frame's message */
graphics_done_queue_ready = 0x8088A3D8;
graphics_done_queue = 0x8088A3E0;    /* finished graphics tasks */
graphics_done_messages = 0x8088A400; /* its 8 messages */

SECTIONS {
    .new 0x80801000 : AT(0x0) {
        KEEP(*(.text.new))
        *(.text .text.[!aer]*)
        . = 0x80801AF0 - 0x80801000; KEEP(*(.text.at_80801AF0))
        . = 0x80801B14 - 0x80801000; KEEP(*(.text.at_80801B14))
    }
    ASSERT(. <= 0x80801E10, "the new functions overrun their section")
    .replacements 0x80801E10 : AT(0xE10) {
        KEEP(*(.text.replacements))
    }
    ASSERT(. <= 0x8080F558, "the replacements overrun their section")
    .export 0x8080F558 : AT(0xE558) {
        KEEP(*(.text.export))
    }
    ASSERT(. <= 0x8080F598, "the exported print overruns its section")
    .patch_data 0x8080F598 : AT(0xE598) {
        *(.rodata .rodata.*)
        . = ALIGN(16);
        *(.data .data.*)
        . = ALIGN(16);
    }
    ASSERT(. <= 0x8080FCA0, "the patch data overruns the image")
    .patch_bss 0x8080FCA0 (NOLOAD) : {
        *(.bss .bss.*) *(COMMON)
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug*) *(.note*) }
}
