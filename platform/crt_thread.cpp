// _beginthread: a host thread that runs the OS/2 thread function and is never joined,
// as on OS/2 where a thread simply ends when its function returns.
#include <atomic>
#include <thread>

#include "platform/activity.h"
#include "platform/crt.h"

int _beginthread(void (*start)(void*), void* stack, unsigned stack_size, void* arg) {
  static std::atomic<int> next_id{2};  // thread 1 is the main thread
  // The new thread is at work from here on, before the host has even run it.
  os2::activity::thread_starting();
  try {
    std::thread([start, arg] {
      os2::activity::thread_began();
      start(arg);
      os2::activity::thread_ended();
    }).detach();
  } catch (...) {
    os2::activity::thread_start_failed();
    return -1;
  }
  return next_id++;
}
