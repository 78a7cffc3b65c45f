// A program run in a terminal of tmux: a server of its own (its own socket, removed at
// the end), a fixed
// window size, keys sent as a user types them, and the screen read back as text, with
// the reverse-video cells (the focus) picked out.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace ttytest {

inline std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its standard output.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

inline bool tmux_available() {
  int status = -1;
  run("tmux -V 2>/dev/null", &status);
  return status == 0;
}

class TmuxSession {
 public:
  // Starts `command` (a shell command line) in a terminal of cols x rows.
  TmuxSession(int cols, int rows, const std::string& command) {
    static int count = 0;
    socket_ = (std::filesystem::temp_directory_path() /
               ("qvxtty-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".sock"))
                  .string();
    // The pane stays after the program ends, so that its last screen can be read.
    tmux("-f /dev/null new-session -d -s main -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
         sh_quote(command + "; echo \"[exited $?]\"; sleep 600"));
  }
  ~TmuxSession() {
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The screen as text, one line per row.
  std::string screen() { return tmux("capture-pane -p -t main"); }

  // The text of the cells in reverse video (the focused control), runs joined by '|'.
  std::string focused() {
    std::string raw = tmux("capture-pane -p -e -t main"), out;
    bool reverse = false, in_run = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
        size_t end = raw.find('m', i);
        if (end == std::string::npos) break;
        std::string params = raw.substr(i + 2, end - i - 2);
        // The parameters in order; 38/48 colours carry two more (5;n).
        std::vector<int> codes;
        size_t at = 0;
        while (at <= params.size()) {
          size_t semi = params.find(';', at);
          if (semi == std::string::npos) semi = params.size();
          codes.push_back(std::atoi(params.substr(at, semi - at).c_str()));
          at = semi + 1;
        }
        for (size_t k = 0; k < codes.size(); ++k) {
          if (codes[k] == 0) reverse = false;
          else if (codes[k] == 7) reverse = true;
          else if (codes[k] == 27) reverse = false;
          else if (codes[k] == 38 || codes[k] == 48) k += 2;
        }
        i = end;
        continue;
      }
      if (raw[i] == '\n') {
        if (in_run) out += '|';
        in_run = false;
        continue;
      }
      if (reverse) out += raw[i], in_run = true;
      else if (in_run) out += '|', in_run = false;
    }
    return out;
  }

  // Waits until the screen shows `text` (bounded); false when it never does.
  bool wait_for(const std::string& text, int timeout_ms = 60000) {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
  }
  bool wait_focused(const std::string& text, int timeout_ms = 20000) {
    return wait_until([&] { return focused().find(text) != std::string::npos; }, timeout_ms);
  }
  template <class F>
  bool wait_until(F ready, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (ready()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Keys by their tmux names (Tab, BTab, Enter, Space, Escape, Down, F6, NPage...).
  void keys(const std::vector<std::string>& names) {
    std::string args;
    for (const std::string& k : names) args += " " + sh_quote(k);
    tmux("send-keys -t main" + args);
  }
  // The terminal gets a new size (the program sees SIGWINCH).
  void resize(int cols, int rows) {
    tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }
  // Literal text typed.
  void type(const std::string& text) { tmux("send-keys -t main -l " + sh_quote(text)); }

  // Presses Tab until the focus is on a control showing `text`; false when it never is.
  bool tab_to(const std::string& text, int max_tabs = 12) {
    for (int i = 0; i < max_tabs; ++i) {
      std::string now = focused();
      if (now.find(text) != std::string::npos) return true;
      keys({"Tab"});
      wait_until([&] { return focused() != now; }, 5000);
    }
    return focused().find(text) != std::string::npos;
  }

  // Waits until the screen stays the same for a while (a page is laid out while it
  // shows), bounded.
  void settle() {
    std::string last = screen();
    int same = 0;
    wait_until([&] {
      std::string now = screen();
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 3;
    }, 5000);
  }

  // The cell (column, row from 0) where `text` first shows on the settled screen;
  // (-1, -1) when it does not.
  std::pair<int, int> locate(const std::string& text) {
    settle();
    std::istringstream lines(screen());
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
      size_t at = line.find(text);
      if (at == std::string::npos) continue;
      int col = 0;  // characters, not bytes, before it
      for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
      return {col, row};
    }
    return {-1, -1};
  }

  // Mouse input as the terminal reports it (X10 encoding): button 0 pressed and
  // released, twice for a double click; 64/65 are the wheel up/down.
  void click(std::pair<int, int> at, bool twice = false) {
    std::string seq = mouse_event(0, at) + mouse_event(3, at);
    bytes(twice ? seq + seq : seq);
  }
  void wheel(std::pair<int, int> at, bool down) { bytes(mouse_event(down ? 65 : 64, at)); }

 private:
  static std::string mouse_event(int button, std::pair<int, int> at) {
    return std::string("\x1b[M") + char(32 + button) + char(33 + at.first) + char(33 + at.second);
  }
  // Raw bytes to the program, in hex (so that no byte is taken for tmux syntax).
  void bytes(const std::string& raw) {
    std::string args;
    char hex[8];
    for (unsigned char c : raw) std::snprintf(hex, sizeof hex, " %02x", c), args += hex;
    tmux("send-keys -t main -H" + args);
  }
  std::string tmux(const std::string& args) { return run("tmux -S " + sh_quote(socket_) + " " + args + " 2>/dev/null"); }
  std::string socket_;
};

}  // namespace ttytest
