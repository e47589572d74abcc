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
gfx_overflow_reported = 0x8088A3DC;  /* byte: a display list ran full */
camera_history = 0x8080FCA0;         /* the camera's last points and motions */
camera_cut_flag = 0x8080FCD0;
bar_vertices = 0x808871D0;           /* per frame 0xC80 bytes: the side bars' vertices */
bar_matrices = 0x80888AD0;           /* and matrices */
/* The screen data of the image (emitters.c). */
screen_width = 0x8080FC30;
screen_height = 0x8080FC34;
full_screen_viewport = 0x8080FC38;
identity_float_matrix = 0x8080FC50;

SECTIONS {
    .new 0x80801000 : AT(0x0) {
        KEEP(*(.text.new))
        . = 0x80801AF0 - 0x80801000; KEEP(*(.text.at_80801AF0))
        . = 0x80801B14 - 0x80801000; KEEP(*(.text.at_80801B14))
    }
    ASSERT(. <= 0x80801E10, "the new functions overrun their section")
    .replacements 0x80801E10 : AT(0xE10) {
        KEEP(*(.text.replacements))
        /* The helpers of the new and the replacing functions. */
        *(.text .text.[!aenr]*)
    }
    ASSERT(. <= 0x8080F558, "the replacements overrun their section")
    .export 0x8080F558 : AT(0xE558) {
        KEEP(*(.text.export))
    }
    ASSERT(. <= 0x8080F598, "the exported print overruns its section")
    .patch_data 0x8080F598 : AT(0xE598) {
        *(.rodata .rodata.*)
        . = ALIGN(16);
        *(.data .data.[!a]*)
        . = 0x8080FC30 - 0x8080F598; KEEP(*(.data.at_8080FC30))
        . = ALIGN(16);
    }
    ASSERT(. <= 0x8080FCA0, "the patch data overruns the image")
    /* Patch variables live at fixed places; the compiler's own would collide with them. */
    .patch_bss 0x8080FCA0 (NOLOAD) : {
        *(.bss .bss.*) *(COMMON)
    }
    ASSERT(SIZEOF(.patch_bss) == 0, "patch variables must be placed at fixed addresses")
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug*) *(.note*) }
}
