/* The compute mode's workload: integer, floating-point, call and memory work with one
 * deterministic result. Built both for the console and natively for the host, so the
 * two results can be compared and the two speeds measured. */
#ifndef CARTRIDGE_COMPUTE_H
#define CARTRIDGE_COMPUTE_H

#define COMPUTE_SORT_WORDS 2048
#define COMPUTE_SCRATCH_WORDS (COMPUTE_SORT_WORDS + 768)
#define COMPUTE_RESULT_WORDS 4

/* Runs `rounds` rounds on the scratch memory (COMPUTE_SCRATCH_WORDS words) and writes the
 * result words: an integer checksum, a float checksum's bits, a sort checksum and the
 * number of escaped points of the fractal. */
#ifdef __cplusplus
extern "C"
#endif
void compute_workload(unsigned int rounds, unsigned int* scratch, unsigned int* result);

#endif
