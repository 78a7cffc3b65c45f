// The text viewer: the file arrives whole in the MLE, the MLE covers the client area,
// the file is deleted, and the page hears that the viewer closed.
#include <thread>

#include "wizard_fixture.h"
#include "wizard/pages.h"
#include "wizard/viewer.h"

namespace {

using namespace wiztest;

// Reset by each test; counts the closes the page procedure receives.
int viewer_closed_messages = 0;
// The thread argument for viewer_thread, also the title the viewer shows.
char viewed_file[] = "C:\\notes.txt";

// The confirmation page as the current page window, with the viewer started from it.
MRESULT page_with_viewer(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Counted before delegating, so every such message counts whatever the wizard procedure does
  // with it.
  if (msg == WM_VIEWER_CLOSED) viewer_closed_messages++;
  MRESULT result = wizard_dialog_proc(hwnd, msg, mp1, mp2);
  // The viewer thread starts only after the wizard procedure has handled WM_INITDLG for the page.
  if (msg == WM_INITDLG) _beginthread(viewer_thread, nullptr, 0x8000, viewed_file);
  return result;
}

class Viewer : public WizardPageTest {};

// The scripted user's first wait sees the viewer on top: it records it and closes it; the second
// wait sees the page, records the close count and exits.
TEST_F(Viewer, ShowsTheWholeFileAndReportsItsClose) {
  make_machine("C =\n", "C = 500\n", 'C');
  // Over 1024 bytes, with line ends across the block boundaries.
  std::string text;
  // Lines of about 24 bytes, repeated until 3000 bytes or more.
  for (int i = 0; text.size() < 3000; i++) text += "Release note " + std::to_string(i) + ": fixed.\r\n";
  std::ofstream(host('C', "notes.txt"), std::ios::binary) << text;

  viewer_closed_messages = 0;
  // Set by hand, as the page is shown without show_page.
  current_page_index = PAGE_CONFIRMATION;
  std::string shown, title;
  bool file_gone = false, maximized = false;
  SWP mle{};
  RECTL client{};
  int closed_before_exit = -1;
  pm::test::use_user([&, step = 0](HWND top) mutable {
    pm::View v = view_of(top);
    if (step++ == 0) {
      title = v.text;
      maximized = v.maximized;
      HWND mle_window = WinWindowFromID(top, 999);
      shown = view_of(mle_window).mle_text;
      WinQueryWindowPos(mle_window, &mle);
      WinQueryWindowRect(WinWindowFromID(top, FID_CLIENT), &client);
      // Checked while the viewer is still open: the file is already gone.
      file_gone = !fs::exists(host('C', "notes.txt"));
      return (pm::user::close)(top).empty();
    }
    closed_before_exit = viewer_closed_messages;
    return pm::user::press(top, ID_EXIT).empty();
  });
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, page_with_viewer, NULLHANDLE, 330 + PAGE_CONFIRMATION, nullptr);

  EXPECT_EQ(title, "C:\\notes.txt");
  EXPECT_TRUE(maximized);
  EXPECT_EQ(shown, text);
  EXPECT_TRUE(file_gone);
  // The MLE sits one sizing border in from the frame's corner and is exactly the client area's
  // size.
  EXPECT_EQ(mle.x, WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER));
  EXPECT_EQ(mle.y, WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER));
  EXPECT_EQ(mle.cx, client.xRight - client.xLeft);
  EXPECT_EQ(mle.cy, client.yTop - client.yBottom);
  EXPECT_GT(mle.cx, 100);
  EXPECT_EQ(closed_before_exit, 1);
}

TEST_F(Viewer, MissingFileShowsAnEmptyViewer) {
  make_machine("C =\n", "C = 500\n", 'C');
  viewer_closed_messages = 0;
  current_page_index = PAGE_CONFIRMATION;
  // Starts non-empty, so an empty result shows the MLE was read.
  std::string shown = "x";
  pm::test::use_user([&, step = 0](HWND top) mutable {
    if (step++ == 0) {
      shown = view_of(WinWindowFromID(top, 999)).mle_text;
      return (pm::user::close)(top).empty();
    }
    return pm::user::press(top, ID_EXIT).empty();
  });
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, page_with_viewer, NULLHANDLE, 330 + PAGE_CONFIRMATION, nullptr);
  EXPECT_EQ(shown, "");
  // A missing file still opens the viewer, and its close is reported once.
  EXPECT_EQ(viewer_closed_messages, 1);
}

}  // namespace
