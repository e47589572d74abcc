// concurrentqueue's lightweight semaphore: spins up to 10000 times on its count before it
// blocks on an operating-system semaphore. Its header needs the queue's macros first.
#pragma once

#include <cassert>
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>
