// The progress message: the slider arm follows files done over the package's file
// count; it is ignored while the wizard unpacks a single file for itself.
#include "wizard_fixture.h"
#include "wizard/pages.h"

namespace {

using namespace wiztest;

// The progress page without its installation thread.
MRESULT progress_page(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    current_page_window = hwnd;
    return 0;
  }
  return wizard_dialog_proc(hwnd, msg, mp1, mp2);
}

class Progress : public WizardPageTest {};

TEST_F(Progress, SliderFollowsTheFilesDone) {
  make_machine("C =\n", "C = 500\n", 'C');
  slider_range = 0;
  package_file_count = 8;
  struct Step { int files_done; int single_file; };
  const Step steps[] = {{0, 0}, {2, 0}, {6, 1}, {8, 0}};
  std::vector<LONG> arms;
  LONG range = 0;
  pm::test::use_user([&, step = 0](HWND top) mutable {
    if (step < 4) {
      files_done = steps[step].files_done;
      single_file_extraction_flag = steps[step].single_file;
      WinSendMsg(top, WM_INSTALL_PROGRESS, MPVOID, MPVOID);
      pm::View slider = control_view(top, ID_PROGRESS_SLIDER);
      arms.push_back(slider.arm);
      range = slider.range;
      step++;
      return true;
    }
    single_file_extraction_flag = 0;
    return pm::user::press(top, ID_EXIT).empty();
  });
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, progress_page, NULLHANDLE, 330 + PAGE_PROGRESS, nullptr);
  ASSERT_GT(range, 8);
  EXPECT_EQ(slider_range, range);  // queried once and kept
  ASSERT_EQ(arms.size(), 4u);
  EXPECT_EQ(arms[0], 0);                 // position 0 - 1, kept within the range
  EXPECT_EQ(arms[1], range / 4 - 1);
  EXPECT_EQ(arms[2], arms[1]);           // a single-file extraction moves nothing
  EXPECT_EQ(arms[3], range - 1);
}

}  // namespace
