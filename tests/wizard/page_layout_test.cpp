// The page layout around the side picture: dialog size and place, rule, title, the
// main control's growth, the lift of the controls above it and the move to the left.
#include "wizard_fixture.h"
#include "wizard/pages.h"

namespace {

using namespace wiztest;

class PageLayout : public WizardPageTest {};

// Template positions in pixels (dialog units are 2 x 2 pixels).
constexpr LONG du(LONG units) { return 2 * units; }

TEST_F(PageLayout, DestinationPage) {
  make_machine("C =\n", "C = 500\n", 'C');
  SWP page{}, rule{}, title{}, main{}, text{}, entry{}, drives{}, next{}, exit_button{};
  std::string window_text;
  LONG title_bar = 0;
  ULONG result = show_page(PAGE_DESTINATION, [&](HWND top) {
    page = position(top, 0);
    rule = position(top, ID_RULE);
    title = position(top, ID_TITLE);
    main = position(top, ID_DIRECTORY_LIST);
    text = position(top, ID_TEXT1);
    entry = position(top, ID_DESTINATION);
    drives = position(top, ID_DRIVE_LIST);
    next = position(top, ID_NEXT);
    exit_button = position(top, ID_EXIT);
    title_bar = position(WinWindowFromID(top, FID_TITLEBAR), 0).cy;
    window_text = view_of(top).text;
    return pm::user::press(top, ID_EXIT).empty();
  });
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(window_text, "Lumetra Quorvix Setup");

  // Width: the title's width, the picture and 40; height: picture, title bar, rule, 55.
  EXPECT_EQ(page.cx, du(197) + 100 + 40);
  EXPECT_EQ(page.cy, 275 + title_bar + du(19) + 55);
  EXPECT_EQ(page.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - page.cx) / 2);
  EXPECT_EQ(page.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - page.cy) / 2);

  EXPECT_EQ(rule.x, 10);
  EXPECT_EQ(rule.cx, page.cx - 20);
  EXPECT_EQ(rule.y, du(19));

  const LONG title_y = 275 + du(19) + 25;
  EXPECT_EQ(title.x, 125);
  EXPECT_EQ(title.y, title_y);
  EXPECT_EQ(title.cy, 20);
  EXPECT_EQ(page.cy - title_bar - title_y - 10, 20);  // the title ends 10 below the title bar

  const LONG dx = du(189) - 125;                 // the title's move to the left
  const LONG lift = title_y - du(155);           // the title's template bottom edge
  EXPECT_EQ(main.x, du(191) - dx);               // the container grows at its top
  EXPECT_EQ(main.y, du(47));
  EXPECT_EQ(main.cy, du(74) + lift);
  EXPECT_EQ(text.x, du(191) - dx);               // above the container: lifted
  EXPECT_EQ(text.y, du(137) + lift);
  EXPECT_EQ(entry.y, du(125) + lift);
  EXPECT_EQ(drives.x, du(191) - dx);             // below it: only moved left
  EXPECT_EQ(drives.y, du(9));

  // Exit (258) stays at the left; Next (371) moves left with the controls and stays
  // inside the narrower page.
  EXPECT_EQ(exit_button.x, du(12));
  EXPECT_EQ(next.x, du(321) - dx);
  EXPECT_EQ(next.y, du(5));
  EXPECT_LE(next.x + next.cx, page.cx);
}

TEST_F(PageLayout, ConfirmationPageHasNoMainControl) {
  make_machine("C =\n", "", 'C');
  SWP title{};
  bool back_enabled = false, next_enabled = false;
  show_page(PAGE_CONFIRMATION, [&](HWND top) {
    title = position(top, ID_TITLE);
    back_enabled = WinIsControlEnabled(top, ID_BACK);
    next_enabled = WinIsControlEnabled(top, ID_NEXT);
    return pm::user::press(top, ID_EXIT).empty();
  });
  EXPECT_EQ(title.x, 125);
  EXPECT_EQ(title.y, 275 + du(19) + 25);
  EXPECT_TRUE(back_enabled);
  EXPECT_TRUE(next_enabled);
}

TEST_F(PageLayout, NoticePageKeepsBackDisabled) {
  make_machine("C =\n", "", 'C');
  bool back_enabled = true;
  SWP main{};
  show_page(PAGE_NOTICE, [&](HWND top) {
    back_enabled = WinIsControlEnabled(top, ID_BACK);
    main = position(top, 372);
    return pm::user::press(top, ID_EXIT).empty();
  });
  EXPECT_FALSE(back_enabled);
  const LONG lift = 275 + du(19) + 25 - du(136);
  EXPECT_EQ(main.y, du(43));
  EXPECT_EQ(main.cy, du(8) + lift);
}

}  // namespace
