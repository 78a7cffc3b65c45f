// Shared set-up of the Presentation Manager tests: an anchor block and queue for the
// test thread and a user that the test chooses.
#pragma once

#include <gtest/gtest.h>

#include "platform/os2.h"
#include "platform/pm/screen.h"
#include "platform/pm/test_driver.h"
#include "platform/pm/user_input.h"

class PmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
  }
  void TearDown() override {
    EXPECT_EQ(pm::test::failure(), "");
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }
  HAB hab = 0;
  HMQ hmq = 0;
};

// The control of the dialog with this id in the window on top.
inline pm::View control_view(HWND dlg, ULONG id) {
  pm::View v;
  pm::snapshot_window(WinWindowFromID(dlg, id), v);
  return v;
}
