// The terminal back end: ncurses on a thread of its own. Every curses call is made on
// that thread (and, once, by the exit handler that gives the terminal back). It redraws
// when the PM says something changed, and turns keys and mouse into user input.
//
// While the screen is up, what the program and its child processes write to standard
// output or error on the terminal is kept and written out after the screen is gone.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/pm/backend.h"
#include "platform/pm/tty_ui.h"

namespace pm {

namespace {

using Clock = std::chrono::steady_clock;

// The terminal as the exit and signal handlers see it; never destroyed, so that it is
// still there while the process ends.
struct Terminal {
  std::mutex m;                  // held while curses is in use
  std::atomic<bool> up{false};   // the curses screen is on the terminal
  bool ended = false;            // given back: no more curses calls
  int wake[2] = {-1, -1};        // changed() -> the back end's thread
  int captured_pipe[2] = {-1, -1};
  int saved_out = -1, saved_err = -1;  // the terminal's stdout and stderr, when redirected
  std::string captured;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
};

Terminal& term() {
  static Terminal* t = new Terminal;
  return *t;
}

void set_flags(int fd, int fl, int fdfl) {
  if (fl) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | fl);
  if (fdfl) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | fdfl);
}

void drain_captured(Terminal& t) {
  if (t.captured_pipe[0] < 0) return;
  char buf[4096];
  ssize_t n;
  while ((n = read(t.captured_pipe[0], buf, sizeof buf)) > 0) {
    // Keeps the last megabyte.
    t.captured.append(buf, size_t(n));
    if (t.captured.size() > (1u << 20)) t.captured.erase(0, t.captured.size() - (1u << 20));
  }
}

// Standard output and error back on the terminal, and what was kept written out.
void release_output(Terminal& t) {
  std::fflush(stdout);
  std::fflush(stderr);
  drain_captured(t);
  if (t.saved_out >= 0) dup2(t.saved_out, STDOUT_FILENO);
  if (t.saved_err >= 0) dup2(t.saved_err, STDERR_FILENO);
  int fd = t.saved_err >= 0 ? STDERR_FILENO : STDOUT_FILENO;
  for (size_t at = 0; at < t.captured.size();) {
    ssize_t n = write(fd, t.captured.data() + at, t.captured.size() - at);
    if (n <= 0) break;
    at += size_t(n);
  }
  t.captured.clear();
}

// At exit (from any thread): the terminal as it was.
void give_back_terminal() {
  Terminal& t = term();
  std::unique_lock guard(t.m, std::defer_lock);
  // The back end's thread holds the lock only while it draws or reads keys. Polled with
  // try_lock rather than a timed lock, which the thread sanitizer cannot follow.
  for (int tries = 0; tries < 100 && !guard.try_lock(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (t.ended) return;
  t.ended = true;
  if (t.up.exchange(false)) endwin();
  release_output(t);
}

void on_fatal_signal(int sig) {
  Terminal& t = term();
  if (t.up.exchange(false)) endwin();
  if (t.saved_err >= 0) dup2(t.saved_err, STDERR_FILENO);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void catch_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    if (sa.sa_handler != SIG_DFL) continue;  // somebody else's
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

[[noreturn]] void refuse_terminal(const std::string& why) {
  std::fprintf(stderr,
               "[PM] no usable terminal was found (%s); run in a terminal such as xterm, or headless with "
               "OS2_PM=headless and a user script (OS2_PM_SCRIPT)\n",
               why.c_str());
  std::exit(NO_TERMINAL_EXIT);
}

int translate(int rc, wint_t ch) {
  using namespace tty;
  if (rc == KEY_CODE_YES) {
    switch (ch) {
      case KEY_UP: return K_UP;
      case KEY_DOWN: return K_DOWN;
      case KEY_LEFT: return K_LEFT;
      case KEY_RIGHT: return K_RIGHT;
      case KEY_PPAGE: return K_PGUP;
      case KEY_NPAGE: return K_PGDN;
      case KEY_HOME: return K_HOME;
      case KEY_END: return K_END;
      case KEY_BTAB: return K_BACKTAB;
      case KEY_ENTER: return K_ENTER;
      case KEY_BACKSPACE: return K_BACKSPACE;
      case KEY_DC: return K_DELETE;
      case KEY_F(4): return K_F4;
      case KEY_F(6): return K_F6;
      default: return K_NONE;
    }
  }
  switch (ch) {
    case '\t': return K_TAB;
    case '\n':
    case '\r': return K_ENTER;
    case 27: return K_ESC;
    case ' ': return K_SPACE;
    case 8:
    case 127: return K_BACKSPACE;
    default: return ch >= 0x20 && ch < 0x7f ? int(ch) : K_NONE;
  }
}

class Tty : public Backend {
 public:
  const char* name() const override { return "tty"; }

  void start() override {
    Terminal& t = term();
    if (pipe(t.wake) != 0) t.wake[0] = t.wake[1] = -1;
    else set_flags(t.wake[0], O_NONBLOCK, FD_CLOEXEC), set_flags(t.wake[1], O_NONBLOCK, FD_CLOEXEC);
    std::promise<bool> ready;
    auto up = ready.get_future();
    std::thread([this, ready = std::move(ready)]() mutable { run(ready); }).detach();
    if (!up.get()) refuse_terminal(std::string("curses cannot use the terminal TERM=") + std::getenv("TERM"));
    std::atexit(give_back_terminal);
  }

  void changed() override {
    int fd = term().wake[1];
    if (fd >= 0) (void)!write(fd, "", 1);  // a full pipe already says it
  }

 private:
  tty::UiState ui_;
  tty::Palette pal_;
  std::map<std::pair<int, int>, int> pairs_;
  std::vector<tty::Cell> shown_;  // what the terminal shows
  tty::Grid grid_{0, 0};
  Clock::time_point last_press_{};
  int last_press_x_ = -1, last_press_y_ = -1;

  bool open_terminal() {
    Terminal& t = term();
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    int out_fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO;
    int fd = dup(out_fd);
    if (fd < 0) return false;
    set_flags(fd, 0, FD_CLOEXEC);
    t.out = fdopen(fd, "w");
    if (!t.out) return false;
    catch_signals();  // before curses, which would otherwise end the program with exit(1)
    t.screen = newterm(nullptr, t.out, stdin);
    if (!t.screen) return false;
    set_term(t.screen);
    t.up = true;
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(50);
    curs_set(0);
    // Presses as they come, without curses' wait to tell clicks apart; double clicks
    // are told in mouse_event().
    mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(0);
    if (has_colors()) start_color();
    pal_ = tty::Palette::make(has_colors() && COLORS >= 256, utf8);
    capture_output(t);
    resize();
    return true;
  }

  // What is written to the terminal as standard output or error goes to a pipe.
  static void capture_output(Terminal& t) {
    bool out = isatty(STDOUT_FILENO), err = isatty(STDERR_FILENO);
    if ((!out && !err) || pipe(t.captured_pipe) != 0) return;
    set_flags(t.captured_pipe[0], O_NONBLOCK, FD_CLOEXEC);
    set_flags(t.captured_pipe[1], 0, FD_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    if (out) t.saved_out = dup(STDOUT_FILENO), dup2(t.captured_pipe[1], STDOUT_FILENO);
    if (err) t.saved_err = dup(STDERR_FILENO), dup2(t.captured_pipe[1], STDERR_FILENO);
    if (t.saved_out >= 0) set_flags(t.saved_out, 0, FD_CLOEXEC);
    if (t.saved_err >= 0) set_flags(t.saved_err, 0, FD_CLOEXEC);
  }

  void resize() {
    int cols = std::max(COLS, 1), rows = std::max(LINES, 2);
    set_screen_size(LONG(cols) * 8, LONG(rows - 1) * 16);  // the last row is the footer
    grid_ = tty::Grid(cols, rows);
    shown_.assign(grid_.cells.size(), tty::Cell{U'\0', -1, -1, 0});
    clearok(stdscr, TRUE);
  }

  int pair(int fg, int bg) {
    auto [it, fresh] = pairs_.try_emplace({fg, bg}, 0);
    if (fresh) {
      int p = has_colors() ? alloc_pair(fg, bg) : 0;
      it->second = p < 0 ? 0 : p;
    }
    return it->second;
  }

  void draw() {
    auto screen = snapshot();
    tty::update(ui_, screen);
    tty::render(screen, ui_, pal_, grid_);
    for (int r = 0; r < grid_.rows; ++r)
      for (int c = 0; c < grid_.cols; ++c) {
        size_t i = size_t(r) * grid_.cols + c;
        const tty::Cell& cell = grid_.cells[i];
        if (cell == shown_[i]) continue;
        shown_[i] = cell;
        wchar_t text[2] = {wchar_t(cell.ch), 0};
        attr_t attr = (cell.attr & tty::BOLD ? A_BOLD : 0) | (cell.attr & tty::REVERSE ? A_REVERSE : 0) |
                      (cell.attr & tty::UNDERLINE ? A_UNDERLINE : 0);
        int p = pair(cell.fg, cell.bg);
        cchar_t cc;
        setcchar(&cc, text, attr, 0, &p);
        mvwadd_wch(stdscr, r, c, &cc);
      }
    if (grid_.cursor_col >= 0) {
      curs_set(1);
      wmove(stdscr, grid_.cursor_row, grid_.cursor_col);
    } else {
      curs_set(0);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  void mouse_event(const MEVENT& ev, const std::vector<View>& screen) {
    if (!(ev.bstate & (BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED))) return;
    tty::Mouse m = ev.bstate & BUTTON4_PRESSED   ? tty::Mouse::WheelUp
                   : ev.bstate & BUTTON5_PRESSED ? tty::Mouse::WheelDown
                                                 : tty::Mouse::Click;
    if (m == tty::Mouse::Click) {
      // A second press on the same cell within 400 ms is a double click.
      auto now = Clock::now();
      if (ev.x == last_press_x_ && ev.y == last_press_y_ && now - last_press_ < std::chrono::milliseconds(400)) {
        m = tty::Mouse::DoubleClick;
        last_press_ = {};
      } else {
        last_press_ = now;
      }
      last_press_x_ = ev.x, last_press_y_ = ev.y;
    }
    tty::mouse(ui_, screen, grid_, m, ev.x, ev.y);
  }

  // Keys and mouse waiting on the terminal; true when any came.
  bool read_input() {
    bool any = false;
    wint_t ch;
    int rc;
    while ((rc = wget_wch(stdscr, &ch)) != ERR) {
      any = true;
      if ((rc == KEY_CODE_YES && ch == KEY_RESIZE) || (rc == OK && ch == 12)) {  // Ctrl-L: all anew
        resize();
        continue;
      }
      auto screen = snapshot();
      tty::update(ui_, screen);
      if (rc == KEY_CODE_YES && ch == KEY_MOUSE) {
        // Every event curses has queued (a press and its release can come as one).
        MEVENT ev;
        while (getmouse(&ev) == OK) {
          mouse_event(ev, screen);
        }
        continue;
      }
      if (rc == OK && ch == 27) {
        // Esc with a key right behind it is an Alt combination, not Esc: both are
        // dropped (Esc closes the window, and a wizard page ends the installer so).
        wint_t next;
        int after = wget_wch(stdscr, &next);
        if (after == OK) continue;
        if (after == KEY_CODE_YES) ungetch(int(next));  // a key of its own (or a resize)
      }
      if (int k = translate(rc, ch)) tty::key(ui_, screen, k);
    }
    return any;
  }

  void run(std::promise<bool>& ready) {
    Terminal& t = term();
    {
      std::lock_guard guard(t.m);
      bool ok = open_terminal();
      if (!ok && t.up.exchange(false)) endwin();
      ready.set_value(ok);
      if (!ok) return;
    }
    bool dirty = true;
    Clock::time_point last_draw{};
    const auto min_gap = std::chrono::milliseconds(15);
    for (;;) {
      // The resize signal may go to any thread: look for it now and then.
      int timeout = 250;
      if (dirty) {
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(last_draw + min_gap - Clock::now());
        timeout = int(std::max<long long>(0, wait.count()));
      }
      pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {t.wake[0], POLLIN, 0}, {t.captured_pipe[0], POLLIN, 0}};
      int n = poll(fds, t.captured_pipe[0] >= 0 ? 3 : 2, timeout);
      std::lock_guard guard(t.m);
      if (t.ended) return;
      if (n > 0 && (fds[1].revents & POLLIN)) {
        char buf[256];
        while (read(t.wake[0], buf, sizeof buf) > 0) {
        }
        dirty = true;
      }
      if (n > 0 && fds[2].revents) drain_captured(t);
      // Keys (and a resize) are read after every wake-up.
      if (read_input()) dirty = true;
      if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return;  // the terminal is gone
      if (dirty && Clock::now() >= last_draw + min_gap) {
        draw();
        last_draw = Clock::now();
        dirty = false;
      }
    }
  }
};

}  // namespace

std::unique_ptr<Backend> make_tty_backend() {
  const char* term_name = std::getenv("TERM");
  if (!isatty(STDIN_FILENO) || !(isatty(STDOUT_FILENO) || isatty(STDERR_FILENO)))
    refuse_terminal("standard input and output are not a terminal");
  if (!term_name || !*term_name) refuse_terminal("TERM is not set");
  if (std::strcmp(term_name, "dumb") == 0) refuse_terminal("TERM=dumb cannot show windows");
  return std::make_unique<Tty>();
}

}  // namespace pm
