// The headless back end: nothing is drawn; a user (the script of OS2_PM_SCRIPT, or a
// test) acts on the topmost window whenever the program waits for input: every thread
// it started or that uses PM waits inside the platform and no child process (a command
// session) is alive (platform/activity.h).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/activity.h"
#include "platform/pm/backend.h"
#include "platform/pm/msgbox.h"
#include "platform/pm/screen.h"
#include "platform/pm/test_driver.h"
#include "platform/pm/user_input.h"
#include "platform/pm/user_script.h"

namespace pm {

namespace {

// Exit codes of a headless run that the user script cannot carry on.
constexpr int EXIT_NO_ACTION = 90;     // the script has no action for the window on screen
constexpr int EXIT_DISAGREE = 91;      // the script's action does not fit the screen
constexpr int EXIT_BAD_SCRIPT = 92;    // the script cannot be read or parsed

struct User {
  std::mutex m;
  std::vector<ScriptStep> steps;
  size_t next = 0;
  std::function<bool(HWND)> code;  // a test's user instead of the script
  bool exit_on_failure = true;     // a run ends; a test records the failure
  std::string failure;
};

User& the_user() {
  static auto* u = new User;  // never destroyed: the user's thread outlives main
  return *u;
}

std::string describe(const View& v) {
  if (v.kind == Kind::MessageBox) return "message box \"" + escape_text(v.text) + "\"";
  if (v.is_dialog) return "dialog " + std::to_string(v.template_id) + " \"" + escape_text(v.text) + "\"";
  return "window \"" + escape_text(v.text) + "\"";
}

// Ends every dialog and message box so that a failed test's code returns.
void unwind(const View& top) {
  if (top.kind == Kind::MessageBox) {
    post_input(top.hwnd, [h = top.hwnd] {
      std::lock_guard guard(lock());
      if (Window* w = find(h)) {
        w->answer = MBID_ERROR;
        w->dismissed = true;
      }
    });
  } else if (top.is_dialog) {
    WinDismissDlg(top.hwnd, DID_ERROR);
  } else {
    user::close(top.hwnd);
  }
}

void fail(User& u, int code, const std::string& message, const View& top) {
  transcript("[Headless] " + message);
  if (u.exit_on_failure) {
    std::fflush(nullptr);
    _exit(code);
  }
  if (u.failure.empty()) u.failure = message;
  unwind(top);
}

std::string perform(const ScriptStep& s, HWND top) {
  if (s.action == "press") return user::press(top, s.control);
  if (s.action == "check") return user::check(top, s.control, true);
  if (s.action == "uncheck") return user::check(top, s.control, false);
  if (s.action == "select") {
    bool index = !s.argument.empty() && s.argument.find_first_not_of("0123456789") == std::string::npos;
    return index ? user::select(top, s.control, std::stoi(s.argument))
                 : user::select_matching(top, s.control, s.argument);
  }
  if (s.action == "type") return user::type(top, s.control, s.argument);
  if (s.action == "activate") return user::activate(top, s.control, s.argument);
  if (s.action == "close") return user::close(top);
  return "unknown action";
}

bool step_fits(const ScriptStep& s, const View& top) {
  switch (s.target) {
    case ScriptStep::Target::MessageBox:
      return top.kind == Kind::MessageBox && (s.pattern.empty() || user::matches(s.pattern, top.text));
    case ScriptStep::Target::Dialog:
      return top.is_dialog && top.template_id == s.dialog;
    case ScriptStep::Target::Window:
      return top.kind == Kind::Frame && !top.is_dialog && user::matches(s.pattern, top.text);
  }
  return false;
}

// One decision of the user about the windows on the screen, top first (the user's lock
// held). Message boxes come first; a script line acts on the topmost window it names, so
// that two threads' windows shown at nearly the same moment need no particular order.
void act(User& u, const std::vector<View>& screen) {
  const View& top = screen.front();
  if (!u.failure.empty()) {
    unwind(top);
    return;
  }
  if (u.code) {
    if (!u.code(top.hwnd)) fail(u, EXIT_NO_ACTION, "no action for " + describe(top), top);
    return;
  }
  const ScriptStep* step = u.next < u.steps.size() ? &u.steps[u.next] : nullptr;
  for (const View& box : screen) {
    if (box.kind != Kind::MessageBox) continue;
    if (step && step->target == ScriptStep::Target::MessageBox && step_fits(*step, box)) {
      ++u.next;
      transcript("[User] " + step->source);
      std::string why = user::answer(box.hwnd, step->answer);
      if (!why.empty())
        fail(u, EXIT_DISAGREE, "user script line " + std::to_string(step->line) + ": " + why, box);
    } else {
      user::answer(box.hwnd, box.default_button);  // not in the script: the default button
    }
    return;
  }
  if (!step) {
    fail(u, EXIT_NO_ACTION, "no action in the user script for " + describe(top), top);
    return;
  }
  const View* target = nullptr;
  for (const View& v : screen)
    if (!target && step_fits(*step, v)) target = &v;
  if (!target) {
    fail(u, EXIT_DISAGREE,
         "user script line " + std::to_string(step->line) + " (" + step->source + ") does not fit " +
             describe(top) + " on the screen",
         top);
    return;
  }
  ++u.next;
  transcript("[User] " + step->source);
  std::string why = perform(*step, target->hwnd);
  if (!why.empty())
    fail(u, EXIT_DISAGREE, "user script line " + std::to_string(step->line) + " (" + step->source + "): " + why,
         *target);
}

// The user's thread: looks at the screen whenever the program has come to wait for its
// user since the last look.
void user_loop() {
  for (uint64_t seen = ~uint64_t{0};;) {
    seen = os2::activity::wait_idle(seen);
    std::vector<View> screen = snapshot();
    if (screen.empty()) continue;
    std::reverse(screen.begin(), screen.end());  // top first
    User& u = the_user();
    std::lock_guard guard(u.m);
    size_t line = u.next;
    act(u, screen);
    // A script line that changed nothing (checking a checked box) leaves the program as
    // it was: the next line follows at once.
    uint64_t now = 0;
    if (u.next != line && os2::activity::idle(&now) && now == seen) seen = ~uint64_t{0};
  }
}

class Headless : public Backend {
 public:
  const char* name() const override { return "headless"; }
  void start() override {
    static std::once_flag once;
    std::call_once(once, [] {
      load_script_from_environment();
      std::thread(user_loop).detach();
    });
  }

 private:
  static void load_script_from_environment() {
    const char* path = std::getenv("OS2_PM_SCRIPT");
    if (!path || !*path) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      transcript(std::string("[Headless] cannot read the user script ") + path);
      std::fflush(nullptr);
      _exit(EXIT_BAD_SCRIPT);
    }
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    auto steps = parse_script(text, &error);
    if (!steps) {
      transcript("[Headless] " + error);
      std::fflush(nullptr);
      _exit(EXIT_BAD_SCRIPT);
    }
    User& u = the_user();
    std::lock_guard guard(u.m);
    u.steps = std::move(*steps);
  }
};

void ensure_headless() {
  Backend* b = backend();
  if (!b || std::string(b->name()) != "headless") set_backend(make_headless_backend());
}

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<Headless>(); }

namespace test {

void use_script(const std::string& script) {
  std::string error;
  auto steps = parse_script(script, &error);
  {
    User& u = the_user();
    std::lock_guard guard(u.m);
    u.exit_on_failure = false;
    u.code = nullptr;
    u.steps = steps ? std::move(*steps) : std::vector<ScriptStep>{};
    u.next = 0;
    u.failure = steps ? "" : error;
  }
  ensure_headless();
}

void use_user(std::function<bool(HWND top)> code) {
  {
    User& u = the_user();
    std::lock_guard guard(u.m);
    u.exit_on_failure = false;
    u.code = std::move(code);
    u.steps.clear();
    u.next = 0;
    u.failure.clear();
  }
  ensure_headless();
}

std::string failure() {
  User& u = the_user();
  std::lock_guard guard(u.m);
  return u.failure;
}

void wait_idle() { os2::activity::wait_idle(~uint64_t{0}); }

}  // namespace test

}  // namespace pm
