/* The oracle: the fixtures compiled for the host. */
#define FIXTURE(name) host_##name
#include "fixtures.c"
