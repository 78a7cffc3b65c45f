// The page layout: every page is fitted around the side picture of the setup header.
// The dialog shrinks to the title's width beside the picture and the picture's height,
// the title moves up beside the picture's top, the controls 355 to 373 (Back and Next
// among them) follow it to the left, and the page's main control absorbs the height
// gained.
#include "core/state.h"
#include "wizard/pages.h"
#include "platform/crt.h"

namespace {

// The control that grows by the lift, per page; 0 for a page without one.
ULONG main_control(int page) {
  switch (page) {
    case PAGE_NOTICE: return 372;
    case PAGE_WELCOME: return 357;
    case PAGE_LICENCE: return 360;
    case PAGE_INSTALLATION_TYPE: return 357;
    case PAGE_DESTINATION: return 366;
    case PAGE_DRIVER_OPTIONS: return 358;
    case PAGE_PROGRESS: return 358;
    case PAGE_COMPLETION: return 356;
    default: return 0;
  }
}

SWP position_of(HWND window) {
  SWP swp = {};
  if (window != NULLHANDLE) WinQueryWindowPos(window, &swp);
  return swp;
}

}  // namespace

void layout_page(HWND page) {
  const LONG picture_cx = picture_width, picture_cy = picture_height;
  HWND title = WinWindowFromID(page, ID_TITLE);
  HWND rule = WinWindowFromID(page, ID_RULE);
  SWP title_swp = position_of(title);
  SWP rule_swp = position_of(rule);
  LONG title_bar_cy = position_of(WinWindowFromID(page, FID_TITLEBAR)).cy;

  LONG cx = title_swp.cx + picture_cx + 40;
  LONG cy = picture_cy + title_bar_cy + rule_swp.y + 55;
  LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - cx) / 2;
  LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - cy) / 2;
  WinSetWindowPos(page, NULLHANDLE, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);

  WinSetWindowPos(rule, NULLHANDLE, 10, rule_swp.y, cx - 20, rule_swp.cy, SWP_MOVE | SWP_SIZE);

  LONG title_x = picture_cx + 25;
  LONG title_y = picture_cy + rule_swp.y + 25;
  LONG dx = title_swp.x - title_x;
  WinSetWindowPos(title, NULLHANDLE, title_x, title_y, title_swp.cx, 20, SWP_MOVE | SWP_SIZE);

  LONG max_y = title_swp.y;
  for (ULONG id = ID_LAYOUT_FIRST; id <= ID_LAYOUT_LAST; id++) {
    HWND control = WinWindowFromID(page, id);
    if (control != NULLHANDLE && position_of(control).y > max_y) max_y = position_of(control).y;
  }
  LONG lift = max_y == 0 ? 0 : title_y - max_y;

  ULONG main_id = main_control(current_page_index);
  HWND main = main_id ? WinWindowFromID(page, main_id) : NULLHANDLE;
  LONG main_y = position_of(main).y;
  for (ULONG id = ID_LAYOUT_FIRST; id <= ID_LAYOUT_LAST; id++) {
    HWND control = WinWindowFromID(page, id);
    if (control == NULLHANDLE) continue;
    SWP swp = position_of(control);
    if (control == main)
      WinSetWindowPos(control, NULLHANDLE, swp.x - dx, swp.y, swp.cx, swp.cy + lift, SWP_MOVE | SWP_SIZE);
    else if (main != NULLHANDLE && swp.y > main_y)
      WinSetWindowPos(control, NULLHANDLE, swp.x - dx, swp.y + lift, 0, 0, SWP_MOVE);
    else
      WinSetWindowPos(control, NULLHANDLE, swp.x - dx, swp.y, 0, 0, SWP_MOVE);
  }
}
