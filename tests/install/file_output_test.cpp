// File output on its own: the overwrite prompt's text, title, place and the disabled
// "Exit Installation" button; directory entries; names held by a directory or a file;
// parent directories that cannot be made; the single-file extraction; and the driver's
// refusal of a destination path that does not fit.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/installer_run.h"
#include "engine_support.h"
#include "platform/pm/test_driver.h"
#include "platform/pm/user_input.h"
#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/payload_writer.h"
#include "ace/ace_reader.h"
#include "ace/extract.h"
#include "core/payload.h"
#include "install/file_output.h"
#include "core/state.h"

using namespace enginetest;
using lines = std::vector<std::string>;

namespace {

// Tests call the engine's file-output functions directly, in process, against the host directory
// that host() gives for C:\. Before each test, SetUp resets the engine's shared globals:
// installation_state, extraction_error_code, failure_kind, newer_file_all_flag, the entry header's
// time and the setup title. Message boxes written to standard error are captured and parsed into
// "caption|text|answer" lines, and pm::test::use_user scripts the answer to any dialog. WizardFile
// adds a three-entry installer image built with qvxpack and opened as own_executable_stream, so
// package 0 can be located and unpacked. The archived stamp packs date and time the DOS way, as
// dos_stamp does: (2024-1980)<<9 | 3<<5 | 1 = 22625 in the high half, and 8<<11 = 16384 (08:00:00)
// in the low half.
const std::uint32_t archived = (std::uint32_t)(((2024 - 1980) << 9 | 3 << 5 | 1) << 16 | (8 << 11));

// Only the stderr transcript is needed: run_result's parser turns it into the
// "caption|text|answer" strings the tests compare against.
std::vector<std::string> boxes(const std::string& err) {
  qvxtest::run_result r;
  r.err = err;
  return r.message_boxes();
}

class FileOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static locals make the anchor and queue once for the whole process, so later suites never
    // initialize PM a second time.
    static HAB anchor = WinInitialize(0);
    static HMQ queue = WinCreateMsgQueue(anchor, 0);
    (void)queue;
  }
  void SetUp() override {
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing when C:\OUT does not exist yet;
    // emptying it keeps files from earlier tests out of the checks.
    fs::remove_all(host("C:\\OUT"), ignored);
    fs::create_directories(host("C:\\OUT"));
    DosSetDefaultDisk(3);
    DosSetCurrentDir("C:\\");
    // Relative entry names such as "OUT\NEWER.DAT" resolve under this root, which is why the
    // prompt shows "C:\OUT\NEWER.DAT".
    strcpy(install_drive_root, "C:\\");
    extraction_error_code = 0;
    installation_state = INSTALL_RUNNING;
    failure_kind = FAILURE_NONE;
    newer_file_all_flag = 0;
    // Existing files are compared against this header time: a file two seconds later is newer and
    // triggers the prompt in the first test.
    ace_header_record.file_time = archived;
    setup_title = header_text("Quorvix Setup");
  }
  void TearDown() override {
    installation_state = INSTALL_NOT_STARTED;
    extraction_error_code = 0;
    // This drops the scripted answer so a dialog in a later test cannot reach this test's
    // callback.
    pm::test::use_user(nullptr);
  }
  // Runs create_output_file with the transcript of the message boxes it showed.
  int create(const char* name, int attributes, std::vector<std::string>& shown) {
    // Capture must start before the call, since the boxes are written to stderr while
    // create_output_file runs.
    testing::internal::CaptureStderr();
    int handle = create_output_file(name, attributes);
    shown = boxes(testing::internal::GetCapturedStderr());
    return handle;
  }
};

TEST_F(FileOutput, PromptShowsTheFullPathOverThePageWithExitDisabled) {
  // The page sits at (100, 60); the test expects the prompt at (130, 90), 30 units right and up
  // from the page's origin.
  HWND page = WinCreateWindow(HWND_DESKTOP, WC_BUTTON, "page", 0, 100, 60, 300, 200, NULLHANDLE, HWND_TOP, 340,
                              nullptr, nullptr);
  HWND exit_button = WinCreateWindow(page, WC_BUTTON, "Exit Installation", BS_PUSHBUTTON, 0, 0, 80, 20, page,
                                     HWND_TOP, DID_EXIT_INSTALLATION, nullptr, nullptr);
  current_page_window = page;
  write_file(host("C:\\OUT\\NEWER.DAT"), "existing");
  // Both access and modification time are set to the entry's stamp plus two seconds, so the file
  // on disk is newer.
  struct timespec times[2] = {{host_time(archived) + 2, 0}, {host_time(archived) + 2, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("C:\\OUT\\NEWER.DAT").c_str(), times, 0), 0);

  char text[1024] = "", title[100] = "";
  SWP where{};
  BOOL exit_enabled = TRUE;
  // The callback runs while the prompt is open, so exit_enabled records the button's state during
  // the question; press returns an empty string on success.
  pm::test::use_user([&](HWND top) {
    WinQueryDlgItemText(top, DID_OVERWRITE_TEXT, sizeof text, text);
    WinQueryWindowText(top, sizeof title, title);
    WinQueryWindowPos(top, &where);
    exit_enabled = WinIsWindowEnabled(exit_button);
    return pm::user::press(top, DID_OVERWRITE_NO).empty();
  });
  std::vector<std::string> shown;
  // 0x20 is the archive attribute of a plain file. Answering No leaves no handle, so the result is
  // negative and the old contents stay.
  EXPECT_LT(create("OUT\\NEWER.DAT", 0x20, shown), 0);
  EXPECT_EQ(pm::test::failure(), "");
  EXPECT_STREQ(text, "File \"C:\\OUT\\NEWER.DAT\" has a newer modification time. Overwrite?");
  EXPECT_STREQ(title, "Quorvix Setup");
  EXPECT_EQ(where.x, 130);
  EXPECT_EQ(where.y, 90);
  EXPECT_FALSE(exit_enabled);
  EXPECT_TRUE(WinIsWindowEnabled(exit_button));  // enabled again after the answer
  EXPECT_EQ(read_file(host("C:\\OUT\\NEWER.DAT")), "existing");
  current_page_window = NULLHANDLE;
  WinDestroyWindow(page);
}

TEST_F(FileOutput, DirectoryEntriesAndNamesHeldByOtherThings) {
  std::vector<std::string> shown;
  open_test_log();
  // A new directory entry is made and logged; an existing one is left alone.
  EXPECT_LT(create("OUT\\NEWDIR", 0x10, shown), 0);
  EXPECT_TRUE(fs::is_directory(host("C:\\OUT\\NEWDIR")));
  EXPECT_LT(create("OUT\\NEWDIR", 0x10, shown), 0);
  EXPECT_TRUE(shown.empty());
  // A directory entry whose name is a file.
  write_file(host("C:\\OUT\\AFILE"), "x");
  EXPECT_LT(create("OUT\\AFILE", 0x10, shown), 0);
  EXPECT_EQ(shown, (lines{"Quorvix Setup|Could not create directory OUT\\AFILE.|OK"}));
  // A file entry whose name is an empty directory: the directory goes. (The directories
  // are newer than the entry; All has been answered.)
  newer_file_all_flag = 1;
  fs::create_directories(host("C:\\OUT\\EMPTY"));
  int handle = create("OUT\\EMPTY", 0x20, shown);
  EXPECT_GE(handle, 0);
  os2_close(handle);
  // Closing the empty entry writes its <FileSum> line with size 0 and CRC 00000000, as the
  // expected log shows.
  finish_output_file(0, 0);
  EXPECT_TRUE(fs::is_regular_file(host("C:\\OUT\\EMPTY")));
  // A file entry whose name is a directory with files in it.
  installation_state = INSTALL_RUNNING;
  write_file(host("C:\\OUT\\FULL\\inside.txt"), "x");
  EXPECT_LT(create("OUT\\FULL", 0x20, shown), 0);
  EXPECT_EQ(shown, (lines{"Quorvix Setup|Could not delete file or directory: \"OUT\\FULL\" Access denied.|OK"}));
  EXPECT_EQ(installation_state, INSTALL_ABORTED);
  EXPECT_EQ(close_test_log(), (lines{"<NewDir>,C:\\OUT\\NEWDIR", "<FileInst>,C:\\OUT\\EMPTY",
                                     "<FileSum>,0,00000000,C:\\OUT\\EMPTY"}));
}

TEST_F(FileOutput, AParentDirectoryThatCannotBeMadeIsReportedOnceForTheDirectoriesBelowIt) {
  write_file(host("C:\\OUT\\PLAIN"), "a file where a directory should be");
  std::vector<std::string> shown;
  open_test_log();
  int handle = create("OUT\\NEW\\OK.DAT", 0x20, shown);
  EXPECT_GE(handle, 0);
  os2_close(handle);
  finish_output_file(0, 0);
  // PLAIN is a file, so SUB cannot be made. One box names SUB, and nothing is reported for DEEP
  // below it.
  EXPECT_LT(create("OUT\\PLAIN\\SUB\\DEEP\\X.DAT", 0x20, shown), 0);
  EXPECT_EQ(extraction_error_code, 7);
  EXPECT_EQ(shown, (lines{"Quorvix Setup|Error while creating directory \"C:\\OUT\\PLAIN\\SUB\": its directory does "
                          "not exist. Installation aborted!|OK"}));
  // With the error code set, no further entry is written.
  EXPECT_LT(create("OUT\\LATER.DAT", 0x20, shown), 0);
  EXPECT_FALSE(fs::exists(host("C:\\OUT\\LATER.DAT")));
  EXPECT_EQ(close_test_log(), (lines{"<NewDir>,C:\\OUT\\NEW", "<FileInst>,C:\\OUT\\NEW\\OK.DAT",
                                     "<FileSum>,0,00000000,C:\\OUT\\NEW\\OK.DAT"}));
}

// An installer image whose package 0 holds the wizard's files; it becomes the own
// executable stream.
class WizardFile : public FileOutput {
 protected:
  qvxtest::temp_dir dir;
  void SetUp() override {
    FileOutput::SetUp();
    // "USERDIR\" plus 505 characters, under user path C:\QVX, gives 7 + 505 = 512 characters. The
    // two entries before it are short enough to be written.
    std::vector<qvxpack::archive_entry> entries = {
        {"driver.tab", {'t', 'a', 'b'}, archived, 0x20},
        {"readme.txt", {'r', 'e', 'a', 'd'}, archived, 0x20},
        {"USERDIR\\" + std::string(505, 'n'), {'x'}, archived, 0x20}};
    qvxpack::payload_package p;
    std::string error;
    ASSERT_TRUE(qvxpack::write_archive(entries, {}, p.archive, error)) << error;
    // The count must match the three archive entries above.
    p.file_count = 3;
    fs::path stub = dir.path() / "stub", image = dir.path() / "installer";
    write_file(stub, "stand-in program image");
    ASSERT_TRUE(qvxpack::write_installer(stub.string(), qvxtest::sample_header_fields(1), {p}, image.string(), error))
        << error;
    // The parentheses around the name keep any function-like fopen macro from expanding.
    own_executable_stream = (std::fopen)(image.c_str(), "rb");
    ASSERT_NE(own_executable_stream, nullptr);
  }
  void TearDown() override {
    std::fclose(own_executable_stream);
    own_executable_stream = nullptr;
    // The long-path test sets user_path, so it is restored here for the next test.
    strcpy(user_path, "C:\\QVX");
    FileOutput::TearDown();
  }
};

TEST_F(WizardFile, OneNamedFileIsUnpackedIntoTheBootRootWithoutALogLine) {
  open_test_log();
  testing::internal::CaptureStderr();
  // The name is matched without regard to case: "README.TXT" unpacks readme.txt. A name with no
  // match writes nothing and shows no box.
  extract_wizard_file("README.TXT");
  extract_wizard_file("nothing.txt");
  std::vector<std::string> shown = boxes(testing::internal::GetCapturedStderr());
  EXPECT_EQ(close_test_log(), lines{});
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(read_file(host("C:\\readme.txt")), "read");
  EXPECT_FALSE(fs::exists(host("C:\\driver.tab")));
  EXPECT_FALSE(fs::exists(host("C:\\nothing.txt")));
  EXPECT_EQ(single_file_extraction_flag, 0);
  EXPECT_EQ(files_done, 3);  // every entry counts, decoded or not
  (fs::remove)(host("C:\\readme.txt"));
}

TEST_F(WizardFile, DestinationPathLongerThanItsStorageIsRefused) {
  strcpy(user_path, "C:\\QVX");  // "USERDIR\" + 505 characters become 512
  // Both extraction tests locate the package and reset the state before calling extract_package,
  // in that order.
  locate_package(0);
  reset_extraction_state();
  open_test_log();
  testing::internal::CaptureStderr();
  extract_package(nullptr);
  std::vector<std::string> shown = boxes(testing::internal::GetCapturedStderr());
  close_test_log();
  ASSERT_EQ(shown.size(), 1u);
  // An rfind at position 0 that returns 0 checks for a prefix, since the rest of the 512-character
  // path is long.
  EXPECT_EQ(shown[0].rfind("Quorvix Setup|Could not create destination file \"C:\\QVX\\nnn", 0), 0u) << shown[0];
  EXPECT_EQ(installation_state, INSTALL_ABORTED);
  EXPECT_EQ(read_file(host("C:\\driver.tab")), "tab");  // the entries before it were written
  (fs::remove)(host("C:\\driver.tab"));
  (fs::remove)(host("C:\\readme.txt"));
}

}  // namespace

namespace {

TEST_F(WizardFile, InterruptSignalIsAUserBreakAtTheNextFile) {
  locate_package(0);
  reset_extraction_state();
  extract_package("no such entry");  // installs the user-break handler, which stays
  // The signal arrives between runs. The next extract_package reports the user break before its
  // first file, so driver.tab is never written.
  std::raise(SIGINT);
  locate_package(0);
  reset_extraction_state();
  testing::internal::CaptureStderr();
  extract_package(nullptr);
  std::vector<std::string> shown = boxes(testing::internal::GetCapturedStderr());
  EXPECT_EQ(shown, (lines{"Quorvix Setup|\\nUser break\\n|OK"}));
  EXPECT_EQ(extraction_error_code, 255);
  EXPECT_EQ(installation_state, INSTALL_ABORTED);
  EXPECT_FALSE(fs::exists(host("C:\\driver.tab")));
}

}  // namespace
