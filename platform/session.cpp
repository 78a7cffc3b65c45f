// DosStartSession for the one kind of session the installer starts: CMD.EXE with
// "/c FILE ARGS", where FILE is a REXX command file. It runs under the host's REXX
// interpreter (found on PATH), invisibly: its output is appended to sessions.log in the
// machine directory. The current OS/2 directory becomes the interpreter's working
// directory, the command file is passed by its host path, the arguments as they are,
// and OS2_DRIVE_<letter> tells the script where each drive lives on the host. Nothing
// goes through a host shell. The end of the session is written to its termination queue.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/activity.h"
#include "platform/machine.h"
#include "platform/os2/dos_session.h"
#include "platform/session_queue.h"

extern char** environ;

namespace {

std::atomic<ULONG> next_session{1};

std::string upper(std::string text) {
  for (char& c : text) c = (char)std::toupper((unsigned char)c);
  return text;
}

void report_object(PSTARTDATA start, const std::string& name) {
  if (start->ObjectBuffer == nullptr || start->ObjectBuffLen == 0) return;
  std::strncpy(start->ObjectBuffer, name.c_str(), start->ObjectBuffLen - 1);
  start->ObjectBuffer[start->ObjectBuffLen - 1] = '\0';
}

// "CMD.EXE" by name or with a path ending in \CMD.EXE.
bool is_command_processor(const char* name) {
  std::string program = upper(name);
  size_t slash = program.find_last_of("\\:");
  if (slash != std::string::npos) program = program.substr(slash + 1);
  return program == "CMD.EXE" || program == "CMD";
}

// Splits "/c FILE ARGS": false when the inputs do not have that form.
bool parse_inputs(const char* inputs, std::string& file, std::string& args) {
  std::string text = inputs ? inputs : "";
  size_t p = text.find_first_not_of(" \t");
  if (p == std::string::npos || upper(text.substr(p, 2)) != "/C") return false;
  p += 2;
  if (p < text.size() && text[p] != ' ' && text[p] != '\t') return false;
  p = text.find_first_not_of(" \t", p);
  if (p == std::string::npos) return false;
  size_t end;
  if (text[p] == '"') {
    end = text.find('"', p + 1);
    if (end == std::string::npos) return false;
    file = text.substr(p + 1, end - p - 1);
    end++;
  } else {
    end = text.find_first_of(" \t", p);
    if (end == std::string::npos) end = text.size();
    file = text.substr(p, end - p);
  }
  args = end < text.size() ? text.substr(end + 1) : "";  // one separating blank
  return !file.empty();
}

// The host REXX interpreter from PATH, or "".
std::string find_interpreter() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/rexx";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

bool is_rexx_file(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  char head[2] = {0, 0};
  in.read(head, 2);
  return in.gcount() == 2 && head[0] == '/' && head[1] == '*';
}

// The working directory of the session: the current directory of the current drive.
std::string current_host_dir() {
  int drive = os2::current_drive();
  char letter = (char)('A' + drive - 1);
  std::string dir = std::string(1, letter) + ":" + os2::current_dir(letter);
  auto host = os2::host_path(dir.c_str());
  return host ? *host : os2::machine_dir();
}

void wait_for_end(pid_t child, ULONG session, std::string queue) {
  int status = 0;
  USHORT result = 0;
  if (::waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status)) result = (USHORT)WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result = (USHORT)(128 + WTERMSIG(status));
  }
  if (!queue.empty()) {
    auto* data = static_cast<USHORT*>(std::malloc(2 * sizeof(USHORT)));
    data[0] = (USHORT)session;
    data[1] = result;
    REQUESTDATA request{(PID)child, 0};
    os2::queue_write(queue, request, data, 2 * sizeof(USHORT));
  }
  // The reader of the queue is busy by now: the session ends without an idle moment.
  os2::activity::child_ended();
}

}  // namespace

APIRET DosStartSession(PSTARTDATA start, PULONG session_id, PPID process_id) {
  if (start == nullptr || start->PgmName == nullptr) return ERROR_INVALID_PARAMETER;
  if (!is_command_processor(start->PgmName)) {
    report_object(start, start->PgmName);
    return ERROR_FILE_NOT_FOUND;
  }
  std::string file, args;
  if (!parse_inputs(reinterpret_cast<const char*>(start->PgmInputs), file, args))
    return ERROR_INVALID_PARAMETER;

  std::string queue;
  if (start->Related == SSF_RELATED_CHILD && start->TermQ != nullptr && start->TermQ[0] != 0) {
    queue = reinterpret_cast<const char*>(start->TermQ);
    if (!os2::queue_exists(queue)) return ERROR_QUE_NAME_NOT_EXIST;
  }

  std::string interpreter = find_interpreter();
  if (interpreter.empty()) {
    report_object(start, "CMD.EXE");
    return ERROR_FILE_NOT_FOUND;
  }
  auto host_file = os2::host_path(file.c_str());
  if (!host_file || ::access(host_file->c_str(), R_OK) != 0) {
    report_object(start, file);
    return ERROR_FILE_NOT_FOUND;
  }
  if (!is_rexx_file(*host_file)) {
    report_object(start, file);
    return ERROR_BAD_FORMAT;
  }

  // Everything the child needs is prepared before fork: after it only chdir, dup2 and
  // execve run.
  std::string work_dir = current_host_dir();
  std::string log_path = os2::machine_dir() + "/sessions.log";
  int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) {
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    return ERROR_OPEN_FAILED;
  }
  std::string banner = "=== CMD.EXE /c " + file + " " + args + "\n";
  if (::write(out, banner.data(), banner.size()) < 0) { /* the banner is a courtesy */ }

  std::vector<std::string> env_text;
  for (char** e = environ; e && *e; e++) env_text.emplace_back(*e);
  for (char letter = 'A'; letter <= 'Z'; letter++)
    if (auto root = os2::drive_root(letter)) env_text.push_back(std::string("OS2_DRIVE_") + letter + "=" + *root);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> arg_text{interpreter, *host_file};
  if (!args.empty()) arg_text.push_back(args);
  std::vector<char*> argv;
  for (auto& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  os2::activity::child_started();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(work_dir.c_str()) != 0) _exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(out);
  ::close(in);
  if (child < 0) {
    os2::activity::child_ended();
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  ULONG session = next_session++;
  if (session_id) *session_id = session;
  if (process_id) *process_id = (PID)child;
  std::thread(wait_for_end, child, session, queue).detach();
  return NO_ERROR;
}
