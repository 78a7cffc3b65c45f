// The unattended installation: the response file's answers take the place of the pages,
// then the installation runs as the wizard runs it (its thread reports to a window of
// its own, the completion step and the install log's end are the wizard's), and the
// outcome becomes the exit status.
#include "wizard/unattended.h"

#include <cstdarg>
#include <cstring>

#include "core/messages.h"
#include "core/state.h"
#include "install/file_output.h"
#include "install/install_log.h"
#include "wizard/destination_check.h"
#include "wizard/pages.h"
#include "wizard/probes.h"
#include "wizard/response_file.h"
#include "platform/crt.h"

namespace {

// REPORT_SIZE bounds one report line, and vsnprintf cuts longer text short. LOG_LINE_SIZE bounds
// one install log line read by fgets, so a longer line arrives in pieces and only a piece that
// starts with "<FileInst>," is reported.
enum { REPORT_SIZE = 4200, LOG_LINE_SIZE = 8196 };

// The class of the hidden object window that run_installation registers and creates.
const char window_class[] = "QVXUNATTENDED";

// Filled by take_response_file_option and read by run_unattended. The length check before strcpy
// keeps it terminated.
char response_path[RESPONSE_PATH_SIZE];
// Stays null until run_unattended opens the Log file. report writes here only while it is
// non-null, and it closes and nulls it after a failed write.
FILE* response_log = nullptr;

// One line of the report: standard error, and the response log once it is open.
void report(const char* format, ...) {
  char text[REPORT_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Line breaks and tabs become spaces so that each report stays one line in both outputs; for
  // example, a box text "A\r\nB" is reported as "A  B".
  for (char* c = text; *c; c++)
    if (*c == '\r' || *c == '\n' || *c == '\t') *c = ' ';
  fprintf(stderr, "%s\n", text);
  if (response_log == nullptr) return;
  // The log gets CRLF line ends and is flushed after every line, so it holds every line written so
  // far even when the process then ends or restarts the machine.
  if (fprintf(response_log, "%s\r\n", text) < 0 || fflush(response_log) != 0) {
    // The report itself must not fail the installation; say once where it stops.
    fclose(response_log);
    response_log = nullptr;
    fprintf(stderr, "Setup: the response log cannot be written any more (disk full?); the report goes on here only.\n");
  }
}

// take_response_file_option installs this as box_report; the box text is reported with the given
// answer in brackets.
void report_box(const char* text, const char* answer) { report("Message: %s [%s]", text, answer); }

// Ends the process with status 8 before the response file is read, so nothing has been touched
// yet.
[[noreturn]] void refuse_arguments(const char* why) {
  report("Setup: %s. Usage: SETUP /R:FILE or SETUP /R FILE", why);
  exit(UNATTENDED_BAD_RESPONSE);
}

// Any result other than 0, -1 or -2 is reported as no PCI display adapter.
const char* detection_meaning(int result) {
  switch (result) {
    case 0: return "a supported display adapter (hardware accelerated)";
    case -1: return "a known display adapter without hardware acceleration";
    case -2: return "an unsupported PCI display adapter";
    default: return "no PCI display adapter";
  }
}

// The pages' choices from the response file, as Next on each page would record them.
void apply_choices(const ResponseChoices& c, const char* destination) {
  // The licence counts as accepted here; c.accept_license is not consulted.
  licence_accepted_flag = 1;
  express_installation_flag = c.express;
  destination_to_user_path(destination, user_path, sizeof user_path);
  // Custom installations only: when QVXPMI.DLL is already loaded, activation is forced whatever
  // ActivateDriver says. An express installation leaves activate_driver_flag as it is.
  if (!c.express) activate_driver_flag = driver_module_loaded() ? 1 : c.activate_driver;
  // This table is indexed by ResponseOverwrite, so its order must follow NEWER, ALWAYS, NEVER. For
  // example, RESPONSE_OVERWRITE_NEVER (2) picks OVERWRITE_RULE_NEVER.
  static const int rules[] = {OVERWRITE_RULE_KEEP_NEWER, OVERWRITE_RULE_ALWAYS, OVERWRITE_RULE_NEVER};
  overwrite_rule = rules[c.overwrite];
}

// Reports the answers that apply_choices will not honour; they are notes only and never change the
// exit status.
void note_ignored_choices(const ResponseChoices& c) {
  if (c.express && c.destination[0] != '\0')
    report("Note: an express installation goes to its default directory; Destination is not used.");
  if (c.express && c.activate_driver_given)
    report("Note: an express installation activates the driver; ActivateDriver is not used.");
  if (!c.express && c.activate_driver_given && !c.activate_driver && driver_module_loaded())
    report("Note: the driver module QVXPMI.DLL is loaded, so the driver is activated.");
}

// The whole file, or an empty text when it cannot be read.
char* read_whole_file(const char* path) {
  FILE* in = fopen(path, "rb");
  char* text = nullptr;
  size_t length = 0;
  if (in != nullptr) {
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, in)) > 0; length += n) {
      // The buffer grows by each block read, with one spare byte for the terminator. If realloc
      // fails, the text read so far is kept and reading stops.
      char* grown = static_cast<char*>(realloc(text, length + n + 1));
      if (grown == nullptr) break;
      text = grown;
      memcpy(text + length, block, n);
    }
    fclose(in);
  }
  // A missing or empty file gives an empty string, so two unreadable CONFIG.SYS snapshots compare
  // as unchanged.
  if (text == nullptr) text = static_cast<char*>(calloc(1, 1));
  else text[length] = '\0';
  return text;
}

long file_size(const char* path) {
  FILE* in = fopen(path, "rb");
  // A missing log counts as size 0, so report_files then reads it from its start.
  if (in == nullptr) return 0;
  fseek(in, 0, SEEK_END);
  long size = ftell(in);
  fclose(in);
  return size;
}

// Every file this run's section of the install log names (from `offset` on).
void report_files(long offset, const char* label) {
  FILE* log = fopen(install_log_path, "rb");
  char* line = static_cast<char*>(malloc(LOG_LINE_SIZE));
  // Reading starts at the size the log had before the run, so only lines this run appended are
  // listed.
  if (log != nullptr && line != nullptr && fseek(log, offset, SEEK_SET) == 0) {
    while (fgets(line, LOG_LINE_SIZE, log) != nullptr) {
      // Only lines with the 11-character prefix "<FileInst>," name files; the prefix is dropped
      // from the report.
      if (strncmp(line, "<FileInst>,", 11) != 0) continue;
      line[strcspn(line, "\r\n")] = '\0';
      report("%s: %s", label, line + 11);
    }
  }
  free(line);
  if (log != nullptr) fclose(log);
}

// The window the installation thread reports to in place of the progress page.
MRESULT unattended_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    // install_finished runs the finishing work and then posts ID_NEXT back to this window.
    case WM_INSTALL_FINISHED: install_finished(hwnd); return 0;
    case WM_COMMAND:
      // The finished handler presses Next: the completion page's work, then the end.
      if (SHORT1FROMMP(mp1) == ID_NEXT) {
        // The log is closed here, and WM_QUIT then ends the message loop in run_installation.
        close_install_log();
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
      }
      return 0;
    // There is no slider to move, so progress messages are dropped.
    case WM_INSTALL_PROGRESS: return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void run_installation(HAB anchor_block) {
  WinRegisterClass(anchor_block, window_class, unattended_window_proc, 0, 0);
  HWND window = WinCreateWindow(HWND_OBJECT, window_class, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr,
                                nullptr);
  // install_finished posts to current_page_window, so this window must be current before the
  // installation starts.
  current_page_window = window;
  start_installation();
  QMSG message;
  while (WinGetMsg(anchor_block, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(anchor_block, &message);
  WinDestroyWindow(window);
}

int outcome(const ResponseChoices& c, const char* config_before, long log_offset) {
  // Any state other than INSTALL_COMPLETED is a failure; the same log lines are then listed as
  // deleted.
  if (installation_state != INSTALL_COMPLETED) {
    report_files(log_offset, "Deleted");
    report("Result: the installation failed; the files it copied were deleted (exit status 5).");
    return UNATTENDED_FAILED;
  }
  report_files(log_offset, "File");
  if (c.restart) {
    report("Result: installed; the restart is requested (exit status 0).");
    // The log is closed before the restart because a successful restart request does not return.
    // If the request fails, the status is still 0.
    if (response_log != nullptr) fclose(response_log);
    response_log = nullptr;
    reboot_system();
    return UNATTENDED_INSTALLED;
  }
  // CONFIG.SYS is compared as whole text before and after; any difference turns status 0 into 6.
  char* config_after = read_whole_file(config_sys_path);
  bool changed = strcmp(config_before, config_after) != 0;
  free(config_after);
  if (changed) {
    report("Result: installed; CONFIG.SYS changed, the machine must be restarted (exit status 6).");
    return UNATTENDED_RESTART_NEEDED;
  }
  report("Result: installed (exit status 0).");
  return UNATTENDED_INSTALLED;
}

}  // namespace

// Only argv[1] is examined. "/R", "-r" and "/R:FILE" are all taken, while "/RX" is not the option
// and gives 0. For example, "/R:A.RSP" takes the file from the option itself, and "/R A.RSP" takes
// argv[2] and moves next to 3.
int take_response_file_option(int argc, char** argv) {
  if (argc < 2) return 0;
  const char* option = argv[1];
  bool response = (option[0] == '/' || option[0] == '-') && (option[1] == 'R' || option[1] == 'r') &&
                  (option[2] == '\0' || option[2] == ':');
  if (!response) return 0;
  box_report = report_box;  // from here on nothing is shown, start-up failures included
  const char* file = nullptr;
  int next = 2;
  if (option[2] == ':') {
    file = option + 3;
  } else if (argc > 2) {
    file = argv[2];
    next = 3;
  }
  if (file == nullptr || file[0] == '\0') refuse_arguments("the response file is missing after /R");
  // For example, "/R:A.RSP B" leaves argc 3 > next 2 and is refused.
  if (argc > next) refuse_arguments("unexpected argument after the response file");
  if (strlen(file) >= sizeof response_path) refuse_arguments("the response file's name is too long");
  strcpy(response_path, file);
  return 1;
}

int run_unattended(HAB anchor_block) {
  ResponseChoices choices;
  char problem[1200];
  // No response log is open yet, so this problem goes to standard error only.
  if (read_response_file(response_path, &choices, problem, sizeof problem) != 0) {
    report("%s", problem);
    return UNATTENDED_BAD_RESPONSE;
  }
  select_product_packages();
  char destination[RESPONSE_PATH_SIZE];
  if (choices.express) express_destination(destination);
  else snprintf(destination, sizeof destination, "%s", choices.destination[0] ? choices.destination : find_previous_install_dir());
  int check = check_destination(destination, problem, sizeof problem);
  // An invalid custom destination is an answer error (status 8). Every other non-OK result is
  // reported after the log opens, as status 5.
  if (check == DESTINATION_INVALID && !choices.express) {
    report("%s, Destination: %s", choices.file, problem);
    return UNATTENDED_BAD_RESPONSE;
  }
  if (choices.log[0] != '\0') {
    // The log is opened in append mode, so earlier runs' reports in the same file are kept.
    response_log = fopen(choices.log, "ab");
    if (response_log == nullptr) {
      report("%s, Log: the response log \"%s\" cannot be written.", choices.file, choices.log);
      return UNATTENDED_BAD_RESPONSE;
    }
  }

  report("Setup: unattended installation of %s %s from %s", product_name ? product_name : "",
         product_version ? product_version : "", choices.file);
  note_ignored_choices(choices);
  // Detection runs and is reported even when the destination check has failed.
  detect_display();
  report("Display detection: %s (result %d)", detection_meaning(pci_detection_result), pci_detection_result);
  if (check != DESTINATION_OK) {
    report("Destination: %s", problem);
    report("Result: nothing was installed (exit status 5).");
    return UNATTENDED_FAILED;
  }
  apply_choices(choices, destination);
  report("Destination: %s", user_path);

  // Both snapshots are taken before the installation starts, so outcome can compare them: the
  // CONFIG.SYS text and the install log's end.
  char* config_before = read_whole_file(config_sys_path);
  long log_offset = file_size(install_log_path);
  run_installation(anchor_block);
  int status = outcome(choices, config_before, log_offset);
  free(config_before);
  // outcome may already have closed the log before a restart.
  if (response_log != nullptr) fclose(response_log);
  response_log = nullptr;
  return status;
}
