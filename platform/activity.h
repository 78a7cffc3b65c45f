// What the program is doing, as the platform knows it: the threads it started
// (_beginthread) or that use PM, which of them wait inside the platform (a message
// loop, a WinSendMsg, a queue read) and the child processes (command sessions) alive.
// The program waits for its user exactly when every such thread waits and no child
// runs; the headless user acts then, woken by the change rather than looking.
//
// Threads the platform neither started nor saw in PM (a test's own thread, the back
// ends' threads) take no part.
#pragma once

#include <cstdint>
#include <thread>

namespace os2::activity {

// _beginthread, in the starting thread: the new thread counts as busy from now on.
void thread_starting();
// In the new thread, first thing: it takes the place counted for it.
void thread_began();
// A start that failed gives its place back.
void thread_start_failed();
// The calling thread's function has returned (a thread started by _beginthread).
void thread_ended();

// The calling thread uses PM (WinInitialize, a message queue): it takes part, busy, if
// it did not already. pm_left: it ended PM (WinTerminate, its queue destroyed); a
// thread that took part through PM only leaves then, or when it ends.
void pm_joined();
void pm_left();

// The calling thread waits inside the platform until wake() or its own end_wait().
void begin_wait();
void end_wait();
// Whoever gives a waiting thread work marks it busy at once, before it runs again, so
// that no moment between the two looks idle.
void wake(std::thread::id thread);

// A child process started / reaped (after its end was delivered).
void child_started();
void child_ended();

// True when the program waits for its user; `generation` receives the count of changes
// so far.
bool idle(uint64_t* generation = nullptr);
// Blocks until the program waits for its user with a generation other than `seen`;
// returns that generation.
uint64_t wait_idle(uint64_t seen);

}  // namespace os2::activity
