/* The program's entry: the host places the boot segment at the entry address and jumps
 * here. Sets the boot stack, clears the zero-initialised data and runs the boot routine. */
    .set noreorder
    .section .text.entry, "ax", @progbits
    .globl entry_point
    .type entry_point, @function
entry_point:
    lui     $sp, %hi(boot_stack_top)
    addiu   $sp, $sp, %lo(boot_stack_top)
    lui     $t0, %hi(bss_start)
    addiu   $t0, $t0, %lo(bss_start)
    lui     $t1, %hi(bss_end)
    addiu   $t1, $t1, %lo(bss_end)
1:  beq     $t0, $t1, 2f
    nop
    sw      $zero, 0($t0)
    b       1b
    addiu   $t0, $t0, 4
2:  j       boot_routine
    nop
    .size entry_point, . - entry_point
