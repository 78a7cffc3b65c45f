// The setup command session: a REXX command file runs through CMD.EXE, invisibly, in
// the current OS/2 directory, with its arguments; failures to start give their codes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine_support.h"
#include "install/setup_session.h"
#include "platform/machine.h"
#include "core/state.h"

using namespace enginetest;

namespace {

// A REXX command file: it starts with a comment, writes its argument string to done.txt in the
// current directory, closes the file, prints a line and exits with 3.
const char* const marker_script =
    "/* setup command file */\n"
    "parse arg line\n"
    "call lineout 'done.txt', 'args=[' || line || ']'\n"
    "call lineout 'done.txt'\n"
    "say 'output of the session'\n"
    "exit 3\n";

class SetupSession : public ::testing::Test {
 protected:
  // WinInitialize runs once per process through the static; each test then starts with an empty
  // C:\QVX\disk as drive C's current directory (3 is C when drives count from A as 1), so relative
  // names resolve there.
  void SetUp() override {
    static HAB anchor = WinInitialize(0);  // message boxes need the PM (headless here)
    (void)anchor;
    std::error_code ignored;
    fs::remove_all(host("C:\\QVX\\disk"), ignored);
    fs::create_directories(host("C:\\QVX\\disk"));
    DosSetDefaultDisk(3);
    ASSERT_EQ(DosSetCurrentDir("C:\\QVX\\disk"), 0u);
  }
  void TearDown() override { DosSetCurrentDir("C:\\"); }
};

// A result of 0 although the script exits with 3: the exit code is not what run_setup_session
// returns.
TEST_F(SetupSession, RexxCommandFileRunsInTheCurrentDirectoryWithItsArguments) {
  write_file(host("C:\\QVX\\disk\\setup.cmd"), marker_script);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = run_setup_session("/c C:\\QVX\\disk\\setup.cmd qvx ");
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, 0);
  // The session has ended when the call returns: its effect is there.
  EXPECT_EQ(read_file(host("C:\\QVX\\disk\\done.txt")), "args=[qvx ]\n");
  // Its output went to the machine's session log, not to the screen or transcript.
  EXPECT_EQ(out.find("output of the session"), std::string::npos);
  EXPECT_EQ(err.find("output of the session"), std::string::npos);
  EXPECT_NE(read_file(fs::path(os2::machine_dir()) / "sessions.log").find("output of the session"),
            std::string::npos);
}

// Queue names compare without regard to case, so the lower-case second create is refused as a
// duplicate.
TEST_F(SetupSession, TerminationQueueReceivesSessionIdAndResult) {
  write_file(host("C:\\QVX\\disk\\setup.cmd"), marker_script);
  HQUEUE queue = 0;
  ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, "\\QUEUES\\TEST.QUE"), 0u);
  HQUEUE second = 0;
  EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, "\\queues\\test.que"), (APIRET)ERROR_QUE_DUPLICATE);

  char inputs[] = "/c setup.cmd";  // relative to the current directory
  char program[] = "CMD.EXE";
  char termq[] = "\\QUEUES\\TEST.QUE";
  STARTDATA start{};
  start.Length = 60;
  start.Related = SSF_RELATED_CHILD;
  start.PgmName = program;
  start.PgmInputs = (PBYTE)inputs;
  start.TermQ = (PBYTE)termq;
  ULONG session = 0;
  PID pid = 0;
  ASSERT_EQ(DosStartSession(&start, &session, &pid), 0u);

  REQUESTDATA request{};
  ULONG length = 0;
  PVOID data = nullptr;
  BYTE priority = 0;
  // DCWW_WAIT blocks until the session ends; the element is two USHORTs, the session id and the
  // command file's result, 4 bytes in all.
  ASSERT_EQ(DosReadQueue(queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0), 0u);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<USHORT*>(data)[0], session);
  EXPECT_EQ(static_cast<USHORT*>(data)[1], 3);  // the command file's exit code
  // The inputs name only the file, so the script sees an empty argument string.
  EXPECT_EQ(read_file(host("C:\\QVX\\disk\\done.txt")), "args=[]\n");
  // The reader releases the element's memory.
  DosFreeMem(data);
  EXPECT_EQ(DosCloseQueue(queue), 0u);
}

struct StartFailure {
  const char* what;
  const char* file_text;  // setup.cmd contents; null: no file
  const char* path;       // PATH for the call; null: unchanged
  const char* message;
};

// Lets gtest print a case by its name instead of the struct's raw bytes.
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.what; }

class SetupSessionFailure : public SetupSession, public ::testing::WithParamInterface<StartFailure> {};

// PATH is saved and put back straight after the call, so the interpreter_missing case cannot
// affect later tests.
TEST_P(SetupSessionFailure, StartFailureShowsTheMessageWithItsCode) {
  const StartFailure& f = GetParam();
  if (f.file_text) write_file(host("C:\\QVX\\disk\\setup.cmd"), f.file_text);
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  if (f.path) setenv("PATH", f.path, 1);
  testing::internal::CaptureStderr();
  int result = run_setup_session("/c C:\\QVX\\disk\\setup.cmd qvx ");
  std::string err = testing::internal::GetCapturedStderr();
  setenv("PATH", saved_path.c_str(), 1);

  // A start failure makes the call return 1 and puts its message, with the code, on stderr.
  EXPECT_EQ(result, 1);
  EXPECT_NE(err.find(f.message), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(host("C:\\QVX\\disk\\done.txt")));
  // The queue was closed again: the next session can create it.
  HQUEUE queue = 0;
  EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\CHILD.QUE"), 0u);
  DosCloseQueue(queue);
}

// A missing file gives code 2 with the hint to run setup by hand, a batch file without the REXX
// opening comment gives 11, and a PATH that reaches no interpreter gives 2 again.
const StartFailure start_failures[] = {
    {"missing_command_file", nullptr, nullptr,
     "Error 2 while attempting to run SETUP.CMD! Please run \"setup qvx\" from the disk directory manually."},
    {"not_a_rexx_file", "@echo off\r\necho hello\r\n", nullptr, "Error 11 while attempting to run SETUP.CMD!"},
    {"interpreter_missing", marker_script, "/nonexistent", "Error 2 while attempting to run SETUP.CMD!"},
};

// Names each instance after its what field, so failing cases are named by their cause.
INSTANTIATE_TEST_SUITE_P(Cases, SetupSessionFailure, ::testing::ValuesIn(start_failures),
                         [](const auto& info) { return std::string(info.param.what); });

// The program name matches without regard to case ("cmd.exe" passes the name check), yet only /c
// starts: another program fails as not found and is named in ObjectBuffer, and /k fails as an
// invalid parameter.
TEST_F(SetupSession, OnlyCmdExeWithSlashCStarts) {
  write_file(host("C:\\QVX\\disk\\setup.cmd"), marker_script);
  char object[256] = "";
  char other[] = "PMSHELL.EXE";
  char cmd[] = "cmd.exe";
  char slash_c[] = "/c setup.cmd";
  char slash_k[] = "/k setup.cmd";
  STARTDATA start{};
  start.Length = 60;
  start.PgmName = other;
  start.PgmInputs = (PBYTE)slash_c;
  start.ObjectBuffer = object;
  start.ObjectBuffLen = sizeof object;
  ULONG session = 0;
  PID pid = 0;
  EXPECT_EQ(DosStartSession(&start, &session, &pid), (APIRET)ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(object, "PMSHELL.EXE");
  start.PgmName = cmd;
  start.PgmInputs = (PBYTE)slash_k;
  EXPECT_EQ(DosStartSession(&start, &session, &pid), (APIRET)ERROR_INVALID_PARAMETER);
}

// CMD.EXE takes a first word in double quotes as one path, blanks included; an
// unquoted first word ends at its first blank.
TEST_F(SetupSession, AQuotedCommandFilePathMayHoldBlanks) {
  fs::create_directories(host("C:\\Q V X\\disk"));
  write_file(host("C:\\Q V X\\disk\\setup.cmd"), marker_script);
  // Quoted path with and without arguments starts; unquoted, the first word ends at "C:\Q" and is
  // not found (2); a quote never closed gives 87.
  struct { const char* inputs; const char* done; const char* error; } cases[] = {
      {"/c \"C:\\Q V X\\disk\\setup.cmd\" qvx ", "args=[qvx ]\n", nullptr},
      {"/c \"C:\\Q V X\\disk\\setup.cmd\"", "args=[]\n", nullptr},
      {"/c C:\\Q V X\\disk\\setup.cmd qvx", nullptr, "Error 2 while"},
      {"/c \"C:\\Q V X\\disk\\setup.cmd qvx", nullptr, "Error 87 while"},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    (fs::remove)(host("C:\\QVX\\disk\\done.txt"), ignored);
    testing::internal::CaptureStderr();
    int result = run_setup_session(c.inputs);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.error ? 1 : 0) << c.inputs;
    if (c.error) {
      EXPECT_NE(err.find(c.error), std::string::npos) << c.inputs << err;
    }
    EXPECT_EQ(fs::exists(host("C:\\QVX\\disk\\done.txt")), c.done != nullptr) << c.inputs;
    if (c.done) {
      EXPECT_EQ(read_file(host("C:\\QVX\\disk\\done.txt")), c.done) << c.inputs;
    }
  }
  // Removes the directory with blanks so later tests start without it.
  fs::remove_all(host("C:\\Q V X"));
}

}  // namespace
