/*
 * Tests console-thread scheduling through the ConsoleThreads fixture. Each scenario creates a
 * first console thread whose body readies other threads, waits on queues, changes priorities,
 * stops or destroys threads, and records its progress with note. The test then compares the trace
 * with the expected order. Every fixture scenario starts an idle thread, so the scheduler still
 * has a thread to run when all the others are blocked. Other tests check host-thread naming, the
 * refusal of native priority levels above four, and the process exit when no thread is left to
 * run.
 */
#include "console_fixture.hpp"
#include "sorvane/callbacks.hpp"
#include "sorvane/guest_memory.hpp"

#include <platform/platform.h>

#include <stdexcept>

namespace sorvane::testing {
namespace {

using ::testing::ElementsAre;

// Record index of the idle thread. idle_reached lets the test thread wait until the idle body has
// begun before it acts.
constexpr uint32_t idle = 9;
std::counting_semaphore<> idle_reached{0};

void start_idle(uint8_t* rdram) {
    // Priority 0 is below every other thread used here, so this thread runs only when nothing else
    // is ready.
    create_console_thread(rdram, idle, 0, [](uint8_t* memory, tivra_context*) {
        idle_reached.release();
        run_idle_loop(memory);
    });
    start_thread(rdram, thread_record(idle));
}

// Receives in these scenarios write to the fixture's scratch word, which is read back here.
uint32_t received(uint8_t* rdram) {
    return load_word(rdram, scratch);
}

TEST_F(ConsoleThreads, EqualPrioritiesRunLastReadiedFirstAndHostMessagesWakeWaiters) {
    create(0, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        create_console_thread(rdram, 1, 5, [](uint8_t*, tivra_context*) { note("B"); });
        create_console_thread(rdram, 2, 5, [](uint8_t*, tivra_context*) { note("C"); });
        // B and then C are readied at priority 5, below A's 10, so neither runs until A blocks; C,
        // readied last, runs first.
        start_thread(rdram, thread_record(1));
        start_thread(rdram, thread_record(2));
        init_queue(rdram, 0, 4);
        note("A waits");
        // A blocks here; B and C then run and finish, and the idle thread starts.
        mesg_queue_recv(rdram, queue_record(0), scratch, mesg_block);
        note("A got " + std::to_string(received(rdram)));
        scenario_done.release();
    });
    start_thread(rdram(), thread_record(0));
    idle_reached.acquire();
    // This host thread runs no console thread: its send takes the external road.
    EXPECT_EQ(mesg_queue_send(rdram(), queue_record(0), 7, 0), 0);
    // The send wakes A, which notes the message and releases the scenario.
    scenario_done.acquire();
    EXPECT_THAT(trace, ElementsAre("A waits", "C", "B", "A got 7"));
}

TEST_F(ConsoleThreads, SendPreemptsForWokenHigherThreadAndSenderResumesBeforeItsEquals) {
    create(0, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        create_console_thread(rdram, 1, 5, [](uint8_t* memory, tivra_context*) {
            note("B sends");
            // B's send readies A at 10, above B's 5, so the send switches to A before it returns.
            mesg_queue_send(memory, queue_record(0), 1, mesg_block);
            note("B after send");
        });
        create_console_thread(rdram, 2, 5, [](uint8_t*, tivra_context*) {
            note("C");
            scenario_done.release();
        });
        // C is readied before B, so B runs first when A blocks.
        start_thread(rdram, thread_record(2));
        start_thread(rdram, thread_record(1));
        init_queue(rdram, 0, 4);
        note("A waits");
        mesg_queue_recv(rdram, queue_record(0), scratch, mesg_block);
        note("A got " + std::to_string(received(rdram)));
        // A blocks again, and B, the preempted sender, resumes before C, which has the same
        // priority.
        mesg_queue_recv(rdram, queue_record(0), scratch, mesg_block);
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("A waits", "B sends", "A got 1", "B after send", "C"));
}

TEST_F(ConsoleThreads, RaisingAReadyThreadAboveTheCallerPreemptsAtOnce) {
    create(0, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        create_console_thread(rdram, 1, 5, [](uint8_t*, tivra_context*) { note("B"); });
        create_console_thread(rdram, 2, 5, [](uint8_t*, tivra_context*) {});
        start_thread(rdram, thread_record(1));
        start_thread(rdram, thread_record(2));
        // Raising B to 20, above A's 10, switches to B inside the call; A goes on only after B has
        // finished.
        set_thread_priority(rdram, thread_record(1), 20);
        note("A after");
        EXPECT_EQ(get_thread_priority(rdram, thread_record(1)), 20);
        scenario_done.release();
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("B", "A after"));
}

TEST_F(ConsoleThreads, LoweringOwnPriorityHandsOverAndEqualPriorityNeverPreempts) {
    create(0, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        create_console_thread(rdram, 1, 7, [](uint8_t*, tivra_context*) { note("B"); });
        create_console_thread(rdram, 2, 5, [](uint8_t*, tivra_context*) {
            note("C");
            scenario_done.release();
        });
        start_thread(rdram, thread_record(1));
        note("A");
        // Record 0 stands for the calling thread. Dropping A from 10 to 5, below B's 7, lets B run
        // at once.
        set_thread_priority(rdram, 0, 5);
        note("A at " + std::to_string(get_thread_priority(rdram, 0)));
        // C has A's new priority of 5, so starting it does not preempt; C runs only after A's body
        // returns.
        start_thread(rdram, thread_record(2));
        note("A keeps running");
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("A", "B", "A at 5", "A keeps running", "C"));
}

TEST_F(ConsoleThreads, DestroyingAWaiterUnlinksOnlyItAndItsHostThreadEnds) {
    create(0, 30, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        init_queue(rdram, 0, 4);
        init_queue(rdram, 1, 4);
        for (uint32_t index : {1u, 2u}) {
            // Thread 1 gets priority 10 and thread 2 gets 9, and each gets its index as arg0. Both
            // stay behind A at 30 until A stops, and then each blocks on queue 0.
            create_console_thread(rdram, index, 11 - static_cast<int32_t>(index), [](uint8_t* memory, tivra_context* ctx) {
                mesg_queue_recv(memory, queue_record(0), scratch, mesg_block);
                note("got " + std::to_string(arg0(ctx)));
                scenario_done.release();
            }, index);
            start_thread(rdram, thread_record(index));
        }
        create_console_thread(rdram, 3, 5, [](uint8_t* memory, tivra_context*) {
            destroy_thread(memory, thread_record(2));
            // These checks read the queue's first word as the head of its waiter list and thread
            // 1's first word as its link. After thread 2 is removed, thread 1 is the only waiter.
            EXPECT_EQ(load_word(memory, queue_record(0)), thread_record(1));
            EXPECT_EQ(load_word(memory, thread_record(1)), 0u);
            // Destroying a thread zeroes its context field.
            EXPECT_EQ(load_native_u64(memory, thread_record(2) + thread_field::context), 0u);
            note("destroyed");
            // The send wakes only thread 1, which notes "got 1"; thread 2 was destroyed, so no
            // second note appears.
            mesg_queue_send(memory, queue_record(0), 5, mesg_block);
            // Thread 3 then blocks on the empty second queue.
            mesg_queue_recv(memory, queue_record(1), scratch, mesg_block);
        });
        start_thread(rdram, thread_record(3));
        // A stops itself through record 0, so the lower-priority threads can run.
        stop_thread(rdram, 0);
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("destroyed", "got 1"));
}

TEST_F(ConsoleThreads, DestroyingSelfNeverReturnsAndTheNextReadyThreadRuns) {
    create(0, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        create_console_thread(rdram, 1, 5, [](uint8_t* memory, tivra_context*) {
            // By the time B runs, A's context field is already zeroed.
            EXPECT_EQ(load_native_u64(memory, thread_record(0) + thread_field::context), 0u);
            note("B");
            scenario_done.release();
        });
        start_thread(rdram, thread_record(1));
        note("A");
        // A destroys itself while running; the call does not return, so "unreachable" is never
        // noted.
        destroy_thread(rdram, thread_record(0));
        note("unreachable");
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("A", "B"));
}

TEST_F(ConsoleThreads, StoppedThreadWaitsUntilStartedAndStoppingAnotherDoesNothing) {
    create(0, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        create_console_thread(rdram, 1, 5, [](uint8_t* memory, tivra_context*) {
            note("B starts A");
            // B readies A at 10, above its own 5, so A resumes inside this call.
            start_thread(memory, thread_record(0));
            note("B");
            scenario_done.release();
        });
        start_thread(rdram, thread_record(1));
        note("A stops");
        stop_thread(rdram, 0);
        note("A resumed");
        // Stopping B, which is ready but not running, leaves A running, and B still runs after A's
        // body returns.
        stop_thread(rdram, thread_record(1));
        note("A continues");
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("A stops", "B starts A", "A resumed", "A continues", "B"));
}

TEST_F(ConsoleThreads, BlockedSendersQueueByPriorityAndAReceiveReadiesTheFirst) {
    create(0, 30, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        init_queue(rdram, 0, 1);
        // With capacity 1, the first send fills the queue and the second, non-blocking send fails.
        EXPECT_EQ(mesg_queue_send(rdram, queue_record(0), 100, 0), 0);
        EXPECT_EQ(mesg_queue_send(rdram, queue_record(0), 101, 0), -1);
        for (uint32_t index : {1u, 2u}) {
            // Thread 1 gets priority 3 and thread 2 gets 6; both block when they send to the full
            // queue.
            create_console_thread(rdram, index, static_cast<int32_t>(index) * 3, [](uint8_t* memory, tivra_context* ctx) {
                mesg_queue_send(memory, queue_record(0), 200 + arg0(ctx), mesg_block);
                note("sent " + std::to_string(arg0(ctx)));
            }, index);
            start_thread(rdram, thread_record(index));
        }
        create_console_thread(rdram, 3, 2, [](uint8_t* memory, tivra_context*) {
            // The word at offset 4 is read as the head of the queue's blocked-sender list; thread
            // 2, at 6, heads it ahead of thread 1 at 3.
            EXPECT_EQ(load_word(memory, queue_record(0) + 4), thread_record(2));
            // The receive takes 100, frees a slot and readies thread 2. Thread 2 preempts thread 3
            // (6 against 2) and notes "sent 2" before "got 100", and thread 1 becomes the new
            // head.
            mesg_queue_recv(memory, queue_record(0), scratch, mesg_block);
            note("got " + std::to_string(received(memory)));
            EXPECT_EQ(load_word(memory, queue_record(0) + 4), thread_record(1));
            scenario_done.release();
        });
        start_thread(rdram, thread_record(3));
        stop_thread(rdram, 0);
    });
    run(0);
    EXPECT_THAT(trace, ElementsAre("sent 2", "got 100"));
}

TEST_F(ConsoleThreads, HostThreadsAreNamedAfterTheirConsoleThread) {
    // The default name "Game Thread 4" is expected for this thread.
    create(4, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        note(platform::current_thread_name());
        scenario_done.release();
    });
    run(4);
    EXPECT_THAT(trace, ElementsAre("Game Thread 4"));
}

TEST_F(ConsoleThreads, NameCallbackNamesHostThreadsCutTo15Bytes) {
    ThreadCallbacks threads;
    threads.get_game_thread_name = [](const void* record) {
        // Whatever number is read, the name runs past 15 bytes. Thread names are cut to 15 bytes,
        // so only "Console worker " reaches the trace.
        return "Console worker number " + std::to_string(load_word(static_cast<const uint8_t*>(record), 0x80000014u));
    };
    // Only the thread callbacks are given; every other preinit group is passed empty.
    preinit({}, {}, {}, {}, {}, {}, {}, threads);
    create(6, 10, [](uint8_t* rdram, tivra_context*) {
        start_idle(rdram);
        note(platform::current_thread_name());
        scenario_done.release();
    });
    run(6);
    EXPECT_THAT(trace, ElementsAre("Console worker "));
}

TEST(ThreadLevels, LevelsAboveFourAreRefused) {
    // Level 4 is accepted. Level 5 throws runtime_error, whose exact message is checked in the
    // catch, which then rethrows so that EXPECT_THROW also sees the exception.
    EXPECT_NO_THROW(set_native_thread_priority(4));
    EXPECT_THROW(
        {
            try {
                set_native_thread_priority(5);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Invalid thread priority!");
                throw;
            }
        },
        std::runtime_error);
}

TEST(ConsoleThreadsDeathTest, AnEmptyRunQueueIsReportedAndEndsWithStatusOne) {
    // The threadsafe style runs the child by starting the test binary again, so the scenario
    // begins in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_fake_runtime();
            EmulatedMemory memory;
            uint8_t* rdram = memory.rdram();
            mesg_queue_init(rdram, queue_record(0), queue_ring(0), 1);
            create_console_thread(rdram, 0, 10, [](uint8_t* memory_base, tivra_context*) {
                // The only thread blocks on an empty queue and no idle thread was started, so the
                // run queue empties; the process prints the message and exits with status 1.
                mesg_queue_recv(memory_base, queue_record(0), 0, mesg_block);
            });
            start_thread(rdram, thread_record(0));
            for (;;) {
                // Keeps the child's main thread alive until the exit happens on another thread.
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        },
        ::testing::ExitedWithCode(1), "No threads left to run!\n\nExiting with exit status '1'");
}

} // namespace
} // namespace sorvane::testing
