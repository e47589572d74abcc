/* The graphics microcode's text and data segments. The host runs no microcode of the
 * console; the renderer recognises the family of the display lists by the hashes of these
 * two segments, so they hold bytes of this program's own that no other microcode has. */
    .section .rodata
    .balign 16
    .globl graphics_microcode_text
    .type graphics_microcode_text, @object
graphics_microcode_text:
    .set n, 0
    .rept 0x1390 / 8
    .word 0x54534B47 ^ (n * 0x9E3779B1), (n * 0x85EBCA6B) ^ 0x46334432
    .set n, n + 1
    .endr
    .size graphics_microcode_text, . - graphics_microcode_text

    .balign 16
    .globl graphics_microcode_data
    .type graphics_microcode_data, @object
graphics_microcode_data:
    .ascii "TSK.F3DEX2.fifo 2.08 stand-in graphics microcode data  "
    .balign 8
    .set n, 0
    .rept (0x420 - 56) / 4
    .word (n * 0xC2B2AE35) ^ 0x44415441
    .set n, n + 1
    .endr
    .size graphics_microcode_data, . - graphics_microcode_data

    .section .audio_ucode_text, "a"
    .balign 16
    .globl audio_microcode_text
    .type audio_microcode_text, @object
audio_microcode_text:
    .ascii "TSK audio microcode: served by the host's translation\0"
    .balign 16
    .size audio_microcode_text, . - audio_microcode_text
