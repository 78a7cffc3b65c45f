// Selection of the back end: OS2_PM=headless|tty, else tty when standard input is a
// terminal, else headless.
#include "platform/pm/backend.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pm {

namespace {

std::atomic<Backend*> current{nullptr};
std::mutex install_lock;

void install(std::unique_ptr<Backend> b) {
  std::lock_guard guard(install_lock);
  // Back ends are never freed, not even at exit: another thread may still be telling
  // one about a change.
  static auto* all = new std::vector<std::unique_ptr<Backend>>;
  Backend* raw = b.get();
  all->push_back(std::move(b));
  current = raw;
  raw->start();
}

}  // namespace

Backend* backend() { return current.load(); }

void set_backend(std::unique_ptr<Backend> b) { install(std::move(b)); }

void backend_attach() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (current.load()) return;  // chosen already (tests)
    const char* env = std::getenv("OS2_PM");
    std::string mode = env && *env ? env : (isatty(STDIN_FILENO) ? "tty" : "headless");
    std::unique_ptr<Backend> chosen;
    if (mode == "tty") {
      // A machine that cannot be used is said before the screen takes the terminal.
      os2::machine_dir();
      chosen = make_tty_backend();
    } else if (mode != "headless") {
      std::fprintf(stderr, "[PM] OS2_PM=%s is neither headless nor tty; running headless\n",
                   mode.c_str());
    }
    if (!chosen) chosen = make_headless_backend();
    install(std::move(chosen));
  });
}

}  // namespace pm
