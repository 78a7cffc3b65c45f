// The back ends of the Presentation Manager: what shows the windows and brings the
// user's input. The core (windows, queues, dialogs, controls) knows nothing about
// drawing; a back end reads the screen model (screen.h) when it is told that something
// changed, and acts for the user through user_input.h, from a thread of its own.
//
// Selection: OS2_PM=headless|tty; without it, tty when standard input is a terminal,
// headless otherwise. OS2_PM_SCRIPT=FILE gives the headless user script.
#pragma once

#include <memory>
#include <string>

#include "platform/os2/types.h"

namespace pm {

class Backend {
 public:
  virtual ~Backend() = default;
  // "headless" or "tty".
  virtual const char* name() const = 0;
  // Called once, at the first WinInitialize of the process, before any window exists.
  virtual void start() = 0;
  // Something visible changed (a window appeared, went, moved, or changed its text or
  // state). Called from any thread, never with the PM lock held; must not block long.
  virtual void changed() {}
};

// Selects and starts the back end once (WinInitialize calls it).
void backend_attach();
// The running back end, or null before the first WinInitialize.
Backend* backend();
// Replaces the back end (tests); starts the new one.
void set_backend(std::unique_ptr<Backend> backend);

// The screen in pixels (a cell is 8 x 16 pixels). The headless screen is 80 x 25 cells;
// the tty back end sets the terminal's size.
void set_screen_size(LONG cx, LONG cy);

// The exit status of a terminal UI run without a terminal it can use.
constexpr int NO_TERMINAL_EXIT = 10;

// The terminal back end. Without a terminal that curses can draw on (standard input or
// output not a terminal, TERM unset, "dumb" or unknown) it says so and ends the process
// with NO_TERMINAL_EXIT.
std::unique_ptr<Backend> make_tty_backend();
// The headless back end.
std::unique_ptr<Backend> make_headless_backend();

}  // namespace pm
