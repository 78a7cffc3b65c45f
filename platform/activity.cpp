// The count of busy threads and live children behind one lock and one condition
// variable. Callers may hold their own locks (PM's, the queues'): nothing here calls
// out, so this lock always comes last.
#include "platform/activity.h"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace os2::activity {

namespace {

struct Thread {
  bool waiting = false;
  bool started = false;  // by _beginthread: leaves when its function returns
};

struct State {
  std::mutex m;
  std::condition_variable changed;
  std::map<std::thread::id, Thread> threads;
  int busy = 0;      // threads taking part that do not wait (and starts not yet begun)
  int children = 0;
  uint64_t generation = 0;
};

State& state() {
  static auto* s = new State;  // never destroyed: threads may still report at exit
  return *s;
}

bool quiet(const State& s) { return s.busy == 0 && s.children == 0; }

// Called with the lock held after every change. Only a quiet state can end a wait for
// one, so the waiters are woken only then: a busy thread's messages back and forth
// (a WinSendMsg per installed file) do not wake them.
void note(State& s) {
  ++s.generation;
  if (quiet(s)) s.changed.notify_all();
}

void leave(State& s, std::thread::id self) {
  auto it = s.threads.find(self);
  if (it == s.threads.end()) return;
  if (!it->second.waiting) --s.busy;
  s.threads.erase(it);
  note(s);
}

// A thread that joined through PM leaves when it is done with PM; one started by
// _beginthread stays until its function returns.
void leave_pm(std::thread::id self) {
  State& s = state();
  std::lock_guard guard(s.m);
  auto it = s.threads.find(self);
  if (it != s.threads.end() && !it->second.started) leave(s, it->first);
}

// Moves one of the counts by `delta`.
void count(int State::*counter, int delta) {
  State& s = state();
  std::lock_guard guard(s.m);
  s.*counter += delta;
  note(s);
}

// A waiting thread does not count as busy.
void set_waiting(std::thread::id thread, bool waiting) {
  State& s = state();
  std::lock_guard guard(s.m);
  auto it = s.threads.find(thread);
  if (it == s.threads.end() || it->second.waiting == waiting) return;
  it->second.waiting = waiting;
  s.busy += waiting ? -1 : 1;
  note(s);
}

// A thread that used PM and ends without WinTerminate leaves with its end. The main
// thread's end is the process's (exit runs this): it stays, so that no idle moment
// lets the user act while the process ends.
struct LeaveAtThreadEnd {
  bool armed = false;
  ~LeaveAtThreadEnd() {
    if (armed && gettid() != getpid()) leave_pm(std::this_thread::get_id());
  }
};
thread_local LeaveAtThreadEnd leave_at_thread_end;

}  // namespace

void thread_starting() { count(&State::busy, +1); }

void thread_began() {
  State& s = state();
  std::lock_guard guard(s.m);
  s.threads[std::this_thread::get_id()] = Thread{false, true};
}

void thread_start_failed() { count(&State::busy, -1); }

void thread_ended() {
  State& s = state();
  std::lock_guard guard(s.m);
  leave(s, std::this_thread::get_id());
}

void pm_joined() {
  State& s = state();
  std::lock_guard guard(s.m);
  if (!s.threads.try_emplace(std::this_thread::get_id()).second) return;
  ++s.busy;
  leave_at_thread_end.armed = true;
  note(s);
}

void pm_left() { leave_pm(std::this_thread::get_id()); }

void begin_wait() { set_waiting(std::this_thread::get_id(), true); }

void end_wait() { wake(std::this_thread::get_id()); }

void wake(std::thread::id thread) { set_waiting(thread, false); }

void child_started() { count(&State::children, +1); }

void child_ended() { count(&State::children, -1); }

bool idle(uint64_t* generation) {
  State& s = state();
  std::lock_guard guard(s.m);
  if (generation) *generation = s.generation;
  return quiet(s);
}

uint64_t wait_idle(uint64_t seen) {
  State& s = state();
  std::unique_lock guard(s.m);
  s.changed.wait(guard, [&] { return quiet(s) && s.generation != seen; });
  return s.generation;
}

}  // namespace os2::activity
