#pragma once
// The Windows C runtime's 15-bit generator, per thread. Program code calls these
// wherever it needs rand()/srand(): stored flows that use random numbers must give
// the same pictures as on Windows, which glibc's rand() would not.

#define GF_RAND_MAX 0x7FFF

void GfSrand(unsigned int seed);
int GfRand();
