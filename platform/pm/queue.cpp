// Anchor blocks, message queues and the message calls. Each thread has one queue; a
// message sent from another thread waits in the owner's queue until one of the owner's
// message loops (WinGetMsg, a modal dialog or message box, or its own WinSendMsg wait)
// runs the window procedure.
#include <atomic>

#include "platform/activity.h"
#include "platform/pm/backend.h"
#include "platform/pm/pm_internal.h"

namespace pm {

namespace {

// The tables live until the process ends and are never destroyed: a worker thread may
// still wait in its queue while the main thread ends the process.
std::map<std::thread::id, std::unique_ptr<Queue>>& queues() {
  static auto* table = new std::map<std::thread::id, std::unique_ptr<Queue>>;
  return *table;
}

thread_local ERRORID last_error = 0;
std::atomic<ULONG> next_handle{0x100};
std::atomic<int> anchor_blocks{0};

// Runs one sent message on this thread (lock held on entry and exit).
void run_sent(std::unique_lock<std::mutex>& guard, Queue& q) {
  SentMessage* sm = q.sent.front();
  q.sent.pop_front();
  guard.unlock();
  MRESULT result = call_proc(sm->hwnd, sm->msg, sm->mp1, sm->mp2);
  guard.lock();
  sm->result = result;
  sm->done = true;
  if (sm->sender) wake(*sm->sender);
}

void run_input(std::unique_lock<std::mutex>& guard, Queue& q) {
  std::function<void()> action = std::move(q.input.front());
  q.input.pop_front();
  guard.unlock();
  action();
  guard.lock();
}

// Waits for work (lock held); the thread counts as waiting meanwhile.
void wait_for_work(std::unique_lock<std::mutex>& guard, Queue& q) {
  os2::activity::begin_wait();
  q.cv.wait(guard);
  os2::activity::end_wait();
}

}  // namespace

std::mutex& lock() {
  static auto* m = new std::mutex;
  return *m;
}

void set_last_error(ERRORID error) { last_error = error; }

Queue* queue_of(std::thread::id thread) {
  auto it = queues().find(thread);
  return it == queues().end() ? nullptr : it->second.get();
}

Queue& current_queue() {
  auto id = std::this_thread::get_id();
  if (Queue* q = queue_of(id)) return *q;
  // A thread with a queue takes part in the program's work until the queue goes.
  os2::activity::pm_joined();
  auto q = std::make_unique<Queue>();
  q->thread = id;
  q->hmq = next_handle++;
  Queue& ref = *q;
  queues()[id] = std::move(q);
  return ref;
}

void wake(Queue& q) {
  // The thread counts as busy from now until it waits again.
  os2::activity::wake(q.thread);
  q.cv.notify_all();
}

bool post_input(HWND hwnd, std::function<void()> action) {
  std::lock_guard guard(lock());
  Window* w = find(hwnd);
  if (!w) return false;
  Queue* q = queue_of(w->thread);
  if (!q) return false;
  q->input.push_back(std::move(action));
  wake(*q);
  return true;
}

void modal_loop(const std::function<bool()>& done) {
  std::unique_lock guard(lock());
  Queue& q = current_queue();
  bool quit_seen = false;
  QMSG quit{};
  while (!done()) {
    if (!q.sent.empty()) {
      run_sent(guard, q);
    } else if (!q.input.empty()) {
      run_input(guard, q);
    } else if (!q.posted.empty()) {
      QMSG m = q.posted.front();
      q.posted.pop_front();
      if (m.msg == WM_QUIT) {  // kept for the thread's own message loop
        quit_seen = true;
        quit = m;
        continue;
      }
      guard.unlock();
      call_proc(m.hwnd, m.msg, m.mp1, m.mp2);
      guard.lock();
    } else {
      wait_for_work(guard, q);
    }
  }
  if (quit_seen) {
    q.posted.push_back(quit);
    wake(q);
  }
}

}  // namespace pm

using namespace pm;

HAB WinInitialize(ULONG options) {
  anchor_blocks++;
  os2::activity::pm_joined();
  backend_attach();
  static std::atomic<ULONG> next_hab{1};
  return next_hab++;
}

BOOL WinTerminate(HAB hab) {
  if (hab == 0) return FALSE;
  anchor_blocks--;
  os2::activity::pm_left();
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG queue_size) {
  std::lock_guard guard(lock());
  Queue& q = current_queue();
  q.created_by_api = true;
  return q.hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  {
    std::lock_guard guard(lock());
    Queue* q = queue_of(std::this_thread::get_id());
    if (!q || q->hmq != hmq) {
      set_last_error(PMERR_INVALID_HMQ);
      return FALSE;
    }
    // The windows of the thread go with its queue.
    std::vector<HWND> own;
    for (HWND top : zorder()) {
      Window* w = find(top);
      if (w && w->thread == q->thread) own.push_back(top);
    }
    for (HWND h : own) destroy_locked(h);
    // Senders still waiting get 0.
    for (SentMessage* sm : q->sent) {
      sm->done = true;
      if (sm->sender) wake(*sm->sender);
    }
    queues().erase(q->thread);
    os2::activity::pm_left();
  }
  screen_changed();
  return TRUE;
}

ERRORID WinGetLastError(HAB hab) {
  ERRORID error = last_error;
  last_error = 0;
  return error;
}

BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last) {
  std::unique_lock guard(lock());
  Queue& q = current_queue();
  for (;;) {
    if (!q.sent.empty()) {
      run_sent(guard, q);
    } else if (!q.input.empty()) {
      run_input(guard, q);
    } else if (!q.posted.empty()) {
      *qmsg = q.posted.front();
      q.posted.pop_front();
      return qmsg->msg != WM_QUIT;
    } else {
      wait_for_work(guard, q);
    }
  }
}

MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg) {
  if (!qmsg || qmsg->hwnd == 0) return nullptr;
  return call_proc(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::lock_guard guard(lock());
  Queue* q = nullptr;
  if (hwnd == 0) {
    q = &current_queue();
  } else {
    Window* w = find_checked(hwnd);
    if (!w) return FALSE;
    q = queue_of(w->thread);
  }
  if (!q) {
    set_last_error(PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  q->posted.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}, 0});
  wake(*q);
  return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::unique_lock guard(lock());
  Window* w = find_checked(hwnd);
  if (!w) return nullptr;
  if (w->thread == std::this_thread::get_id()) {
    guard.unlock();
    return call_proc(hwnd, msg, mp1, mp2);
  }
  Queue* target = queue_of(w->thread);
  if (!target) {
    set_last_error(PMERR_NO_MSG_QUEUE);
    return nullptr;
  }
  bool implicit = queue_of(std::this_thread::get_id()) == nullptr;
  Queue& self = current_queue();
  SentMessage sm{hwnd, msg, mp1, mp2};
  sm.sender = &self;
  target->sent.push_back(&sm);
  wake(*target);
  // While waiting, messages sent to this thread's own windows are handled, so that two
  // threads sending to each other never deadlock.
  while (!sm.done) {
    if (!self.sent.empty()) {
      run_sent(guard, self);
    } else {
      wait_for_work(guard, self);
    }
  }
  if (implicit) {  // a thread without PM keeps no queue
    queues().erase(self.thread);
    os2::activity::pm_left();
  }
  return sm.result;
}

MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND item = WinWindowFromID(dlg, id);
  if (!item) return nullptr;
  return WinSendMsg(item, msg, mp1, mp2);
}
