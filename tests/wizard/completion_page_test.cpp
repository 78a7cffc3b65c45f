// The completion page tells the outcome: the restart after a completed installation,
// no restart and what became of the copied files after a failed or aborted one.
#include "wizard_fixture.h"
#include "wizard/pages.h"

namespace {

using namespace wiztest;

// Sets the globals installation_state and copied_files_removed_flag back to INSTALL_NOT_STARTED
// and 0 after the test, since each outcome below writes them and a later page test would otherwise
// see the last case's values.
class CompletionPage : public WizardPageTest {
 protected:
  void TearDown() override {
    installation_state = INSTALL_NOT_STARTED;
    copied_files_removed_flag = 0;
    WizardPageTest::TearDown();
  }
};

// One expected outcome: the state and the removed flag put into the globals, and the title, text
// and restart choices the page must show for them.
struct Outcome {
  int state;
  int removed;
  bool restart_offered;
  const char* title;
  const char* text;
};

// The two aborted rows differ only in the removed flag, which alone picks the sentence about the
// copied files; only the completed row offers a restart.
const Outcome outcomes[] = {
    {INSTALL_COMPLETED, 0, true, "Lumetra Quorvix Installation Completed",
     "Installation of Lumetra Quorvix is now complete.  You must reboot for the changes to take effect."},
    {INSTALL_ABORTED, 1, false, "Lumetra Quorvix Installation Not Completed",
     "Installation of Lumetra Quorvix did not complete.  The files that were already copied have been removed."},
    {INSTALL_ABORTED, 0, false, "Lumetra Quorvix Installation Not Completed",
     "Installation of Lumetra Quorvix did not complete.  The files that were already copied are still on the disk."},
};

TEST_F(CompletionPage, TellsTheOutcomeAndOffersTheRestartOnlyAfterACompletedInstallation) {
  make_machine("C =\n", "C = 500\n", 'C');
  fs::path restart_request = dir_ / "restart-requested";
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.text);
    installation_state = o.state;
    copied_files_removed_flag = o.removed;
    std::string title, text, choose_restart;
    bool choices_visible = false;
    // The callback acts once: at step 0 it reads the page, checks the restart choice and presses
    // Next; any later call returns false to stop the script.
    ULONG result = show_page(PAGE_COMPLETION, [&, step = 0](HWND top) mutable {
      if (step++ > 0) return false;
      title = control_view(top, ID_TITLE).text;
      text = control_view(top, ID_TEXT1).text;
      choices_visible = WinIsWindowVisible(WinWindowFromID(top, ID_CHOICE1)) ||
                        WinIsWindowVisible(WinWindowFromID(top, ID_REBOOT_LATER)) ||
                        WinIsWindowVisible(WinWindowFromID(top, ID_REBOOT_GROUP));
      // check returns an empty string only when the choice could be checked, so a message here
      // means the hidden control refused it, as expected when no restart is offered.
      choose_restart = pm::user::check(top, ID_CHOICE1, true);
      return pm::user::press(top, ID_NEXT).empty();
    });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(title, o.title);
    EXPECT_EQ(text, o.text);
    EXPECT_EQ(choices_visible, o.restart_offered);
    EXPECT_EQ(choose_restart.empty(), o.restart_offered) << choose_restart;
    // The request file appears only when the restart was offered and chosen; it is removed so the
    // next outcome starts without it.
    EXPECT_EQ(fs::exists(restart_request), o.restart_offered);
    (fs::remove)(restart_request);
  }
}

}  // namespace
