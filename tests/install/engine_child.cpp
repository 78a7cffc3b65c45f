/*
 * Runs one installation in a separate process. start_child builds a filtered environment and
 * re-executes this test binary with only the disabled EngineChild test selected. Standard output
 * and error go to files in the work directory. That child test loads its settings from the
 * environment and starts install_thread. It then pumps messages for a page window that counts
 * progress and ends the loop on the finish message. Its last act is to print a summary line, which
 * wait_child reads back from child.out after reaping the process.
 */
#include "engine_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine_support.h"
#include "ace/extract.h"
#include "core/payload.h"
#include "core/startup.h"
#include "install/finish_installation.h"
#include "install/install_log.h"
#include "install/install_thread.h"
#include "platform/pm/test_driver.h"
#include "core/state.h"

extern char** environ;

namespace enginetest {

pid_t start_child(const fs::path& machine, const fs::path& work,
                  const std::map<std::string, std::string>& settings) {
  std::vector<std::string> env;
  // Inherited OS2_ and QVX_ENGINE variables, and any key given in settings, are dropped. This way
  // only the explicit settings reach the child.
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    if (key.rfind("OS2_", 0) != 0 && key.rfind("QVX_ENGINE", 0) != 0 && !settings.count(key))
      env.push_back(entry);
  }
  env.push_back("OS2_MACHINE=" + machine.string());
  env.push_back("OS2_PM=headless");
  env.push_back("QVX_ENGINE_CHILD=1");
  for (const auto& [key, value] : settings) env.push_back(key + "=" + value);
  std::vector<char*> envp;
  // The pointers point into env's strings, which stay alive in the forked copy until execve
  // replaces it.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Resolves the running binary on Linux so that the child runs the same tests.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=EngineChild.DISABLED_Install";
  // Disabled tests run only with this flag, so a normal run of the suite never executes the child
  // body.
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string out = (work / "child.out").string(), err = (work / "child.err").string();
  pid_t child = fork();
  if (child == 0) {
    int o = (::open)(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = (::open)(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int i = (::open)("/dev/null", O_RDONLY);
    // Exit code 126 marks a setup failure (an output file, /dev/null or the work directory). 127
    // marks a failed execve. _exit skips atexit handlers and stdio flushing of the copied parent
    // state.
    if (o < 0 || e < 0 || i < 0 || chdir(work.c_str()) != 0) _exit(126);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    execve(self.c_str(), argv, envp.data());
    _exit(127);
  }
  return child;
}

ChildResult wait_child(pid_t child, const fs::path& work) {
  ChildResult result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child)
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Output is read even after a failed wait; a missing file reads as empty.
  result.out = read_file(work / "child.out");
  result.err = read_file(work / "child.err");
  return result;
}

}  // namespace enginetest

namespace {

int progress_messages = 0;
// -1 means never press Exit Installation.
int abort_at = -1;

// What the wizard's progress page does with the worker messages: count progress, press
// "Exit Installation" when asked to, and on the finished message end the installation
// as the wizard does, then leave (the completion page closes the log).
MRESULT page_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_USER:
      progress_messages++;
      // Aborts once, at the first progress message after files_done reaches the limit, and only
      // while still running. With abort_at 2, the message that reports two files done sets
      // INSTALL_ABORTED.
      if (abort_at >= 0 && files_done >= abort_at && installation_state == INSTALL_RUNNING)
        installation_state = INSTALL_ABORTED;
      return 0;
    case WM_USER + 1:
      // Ends the installation and then posts WM_QUIT, which makes WinGetMsg return false and ends
      // the loop in the child body.
      finish_installation();
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

const char* setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

}  // namespace

// The child's body; runs only when a parent starts this program as a child.
TEST(EngineChild, DISABLED_Install) {
  // Only start_child sets this variable, so the body runs only in a child.
  if (std::getenv("QVX_ENGINE_CHILD") == nullptr) GTEST_SKIP();
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);

  // With no installer given, the empty path makes fopen fail and the assertion stops the child.
  own_executable_stream = (std::fopen)(setting("QVX_ENGINE_INSTALLER", ""), "rb");
  ASSERT_NE(own_executable_stream, nullptr);
  ASSERT_EQ(load_setup_header(), 1);
  strcpy(install_drive_root, default_install_drive_root);
  query_boot_drive();
  strcpy(user_path, setting("QVX_ENGINE_USER_PATH", "C:\\QVX"));
  std::istringstream select(setting("QVX_ENGINE_SELECT", "1"));
  // "0,1" sets package_selection[0] and [1]. A non-numeric item makes stoi throw.
  for (std::string item; std::getline(select, item, ',');) package_selection[std::stoi(item)] = 1;
  activate_driver_flag = std::atoi(setting("QVX_ENGINE_ACTIVATE", "0"));
  abort_at = std::atoi(setting("QVX_ENGINE_ABORT_AT", "-1"));
  // The removal question's default button is Yes; "no" is its own line after the
  // user's script.
  if (std::string(setting("QVX_ENGINE_REMOVE", "no")) != "yes") {
    std::string script = enginetest::read_file(setting("OS2_PM_SCRIPT", ""));
    // Appends a line that answers No after any script the caller supplied. With "yes", no script
    // is installed here.
    pm::test::use_script(script + "\nmsgbox \"Do you wish to delete the files*\" no\n");
  }

  WinRegisterClass(hab, "EnginePage", page_proc, 0, 0);
  current_page_window = WinCreateWindow(HWND_DESKTOP, "EnginePage", "", 0, 0, 0, 100, 100, NULLHANDLE,
                                        HWND_TOP, 340, nullptr, nullptr);
  // The page window exists before the worker starts, so the worker never runs without one.
  ASSERT_NE(current_page_window, NULLHANDLE);
  // Starts install_thread with a 0x8000-byte stack. -1 means the thread could not be created.
  ASSERT_NE(_beginthread(install_thread, nullptr, 0x8000, nullptr), -1);

  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);

  // The loop has ended, so this writes <End> and closes the log.
  if (install_log_stream != nullptr) {  // the completion page finishes the log
    install_log_printf("<End>\r\n");
    std::fclose(install_log_stream);
    install_log_stream = nullptr;
  }
  // The test helpers parse this line.
  std::printf("progress=%d state=%d failure=%d\n", progress_messages, installation_state.load(),
              failure_kind);
  std::fflush(stdout);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}
