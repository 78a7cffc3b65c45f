// "Exit Installation" and closing the window: an abort request while installing, the
// end of the wizard otherwise.
#include "wizard_fixture.h"
#include "wizard/pages.h"

namespace {

using namespace wiztest;

class ExitButton : public WizardPageTest {
 protected:
  void TearDown() override {
    installation_state = INSTALL_NOT_STARTED;
    WizardPageTest::TearDown();
  }
};

TEST_F(ExitButton, WhileInstallingItRequestsTheAbortAndThePageStays) {
  make_machine("C =\n", "C = 500\n", 'C');
  installation_state = INSTALL_RUNNING;
  int state_after_exit = -1;
  ULONG result = show_page(PAGE_CONFIRMATION, [&, step = 0](HWND top) mutable {
    switch (step++) {
      case 0: return pm::user::press(top, ID_EXIT).empty();
      case 1:
        // Still the same page: the request only marks the installation aborted.
        state_after_exit = installation_state;
        return pm::user::press(top, ID_EXIT).empty();
      default: return false;
    }
  });
  EXPECT_EQ(state_after_exit, INSTALL_ABORTED);
  EXPECT_EQ(result, 1u);  // with the state 2, Exit ends the wizard
}

TEST_F(ExitButton, ClosingTheWindowActsAsExit) {
  make_machine("C =\n", "C = 500\n", 'C');
  for (int state : {INSTALL_NOT_STARTED, INSTALL_COMPLETED}) {
    installation_state = state;
    current_page_index = PAGE_INSTALLATION_TYPE;
    ULONG result = show_page(PAGE_INSTALLATION_TYPE, [](HWND top) { return (pm::user::close)(top).empty(); });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(installation_state, state);
    EXPECT_EQ(current_page_index, PAGE_INSTALLATION_TYPE);
  }
}

}  // namespace
