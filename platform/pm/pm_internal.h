// Inside the Presentation Manager: the window table, the per-thread queues and the
// helpers that the API files share. One process-wide lock guards all of it; window
// procedures always run without the lock held.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os2/pm.h"

namespace pm {

// The pixel model: a character cell is 8 x 16 pixels, a dialog unit 2 x 2.
constexpr LONG CELL_CX = 8;
constexpr LONG CELL_CY = 16;
constexpr LONG DU_X = 2;
constexpr LONG DU_Y = 2;
constexpr LONG TITLEBAR_CY = CELL_CY;
constexpr LONG SIZEBORDER_CX = CELL_CX;
constexpr LONG SIZEBORDER_CY = CELL_CY;

enum class Kind {
  Frame,       // dialog or standard frame window
  Client,      // a window of a registered class
  TitleBar,
  Button,
  Static,
  Entry,
  Mle,
  Slider,
  Combo,
  Container,
  MessageBox,
};

struct Queue;

struct Window {
  HWND hwnd = 0;
  Kind kind = Kind::Client;
  std::string class_name;
  PFNWP proc = nullptr;  // the window procedure (the dialog procedure of a dialog)
  HWND parent = HWND_DESKTOP;
  HWND owner = 0;
  ULONG id = 0;
  ULONG style = 0;
  std::string text;
  std::string font;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // pixels, relative to the parent
  bool visible = false;
  bool enabled = true;
  bool maximized = false;
  std::thread::id thread;
  std::vector<HWND> children;  // bottom to top

  // Frames.
  bool is_dialog = false;
  ULONG template_id = 0;
  bool dismissed = false;
  ULONG result = 0;
  HPOINTER icon = 0;

  // Buttons.
  USHORT check = 0;
  // Static bitmaps and icons: the resource id.
  ULONG resource_id = 0;
  // Entry field.
  size_t text_limit = 32;
  // MLE.
  std::string mle_text;
  char* io_buffer = nullptr;
  ULONG io_size = 0;
  // Slider: arm position in pixels.
  LONG arm = 0;
  // Combo box.
  std::vector<std::string> items;
  int selection = LIT_NONE;
  // Container.
  std::vector<PRECORDCORE> records;  // in display order
  std::vector<PFIELDINFO> fields;    // inserted columns in order
  CNRINFO cnrinfo{};
  // Message box.
  ULONG mb_style = 0;
  std::string caption;
  ULONG answer = 0;
};

// A message sent to a window of another thread, waiting for its result.
struct SentMessage {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  MRESULT result = nullptr;
  bool done = false;
  struct Queue* sender = nullptr;
};

struct Queue {
  HMQ hmq = 0;
  std::thread::id thread;
  bool created_by_api = false;  // WinCreateMsgQueue (not an implicit queue)
  std::deque<QMSG> posted;
  std::deque<SentMessage*> sent;
  std::deque<std::function<void()>> input;  // user input, run on this thread
  std::condition_variable cv;
};

// The lock and the tables.
std::mutex& lock();
Window* find(HWND hwnd);            // lock held
Window* find_checked(HWND hwnd);    // lock held; sets PMERR_INVALID_HWND when missing
Queue* queue_of(std::thread::id thread);  // lock held; null when none
Queue& current_queue();             // lock held; creates an implicit queue if needed
void set_last_error(ERRORID error);  // for the calling thread
void wake(Queue& q);                // lock held: work arrived for q

// Window creation and destruction (lock held).
Window& new_window(Kind kind, HWND parent, HWND owner, ULONG id, ULONG style);
void destroy_locked(HWND hwnd);
// Top-level windows, bottom to top.
std::vector<HWND>& zorder();
void raise_locked(HWND hwnd);
// Screen size in pixels.
LONG screen_cx();
LONG screen_cy();

// Sends WM_DESTROY to the window and its descendants, then destroys them (lock not held).
void destroy_window(HWND hwnd);

// Calls a window procedure on the calling thread, without the lock.
MRESULT call_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the calling thread's messages until `done` is true (checked with the lock held):
// sent messages, user input and posted messages are handled. Used by the modal loops.
void modal_loop(const std::function<bool()>& done);

// Queues user input for the thread that owns `hwnd`; false when the window is gone.
bool post_input(HWND hwnd, std::function<void()> action);

// Built-in window procedures of the controls and frames.
MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT mle_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT slider_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT combo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT container_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sets the kind, procedure and defaults of a system class window from its class name.
bool apply_system_class(Window& w, PCSZ class_name, PVOID control_data);
// Frees the records a container holds (lock held).
void free_container_records(Window& w);
// The slider's range in pixels.
LONG slider_range(const Window& w);

// Notifies the back end that something visible changed (call without the lock).
void screen_changed();
// One line of the transcript: to the file OS2_PM_TRANSCRIPT names, else to standard
// error unless the terminal UI shows the screen.
void transcript(const std::string& line);
// Escapes control characters as \r \n \t (others as \xHH).
std::string escape_text(const std::string& text);

}  // namespace pm
