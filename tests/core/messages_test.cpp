// The two message boxes, shown by the headless PM of the test program (each box is one
// "[MessageBox] caption|text|answer" line on standard error).
#include <gtest/gtest.h>

#include <string>

#include "core/messages.h"
#include "core/state.h"
#include "platform/os2.h"

namespace {

class MessageBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static HMQ queue = WinCreateMsgQueue(WinInitialize(0), 0);
    (void)queue;
  }
  void TearDown() override {
    setup_title = nullptr;
    installation_state = INSTALL_NOT_STARTED;
    failure_kind = FAILURE_NONE;
  }
};

TEST_F(MessageBoxes, NoticeFormatsAndUsesTheSetupTitle) {
  char title[] = "Quorvix Setup";
  setup_title = title;
  ::testing::internal::CaptureStderr();
  int length = message_box("At least %d megabytes on %s!", 15, "C:");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(length, 28);
  EXPECT_NE(err.find("[MessageBox] Quorvix Setup|At least 15 megabytes on C:!|OK\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(installation_state, INSTALL_NOT_STARTED);
}

// Longer texts are cut at the end of the formatting buffer: 4095 characters of a notice,
// 1023 of an installation error.
TEST_F(MessageBoxes, CutTextsLongerThanTheirBuffers) {
  std::string text(6000, 'x');
  ::testing::internal::CaptureStderr();
  int length = message_box("%s", text.c_str());
  install_error_box("%s%s", text.c_str(), "tail");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(length, 4095);
  EXPECT_NE(err.find("|" + std::string(4095, 'x') + "|OK\n"), std::string::npos);
  EXPECT_NE(err.find("|" + std::string(1023, 'x') + "|OK\n"), std::string::npos);
  EXPECT_EQ(err.find(std::string(4096, 'x')), std::string::npos);
}

TEST_F(MessageBoxes, InstallErrorMarksTheInstallationAborted) {
  installation_state = INSTALL_RUNNING;
  ::testing::internal::CaptureStderr();
  install_error_box("Error writing file %s", "C:\\QVX\\A.DLL");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(installation_state, INSTALL_ABORTED);
  EXPECT_EQ(failure_kind, FAILURE_ERROR_REPORTED);
  EXPECT_NE(err.find("[MessageBox] Error|Error writing file C:\\QVX\\A.DLL|OK"), std::string::npos)
      << err;
}

}  // namespace
