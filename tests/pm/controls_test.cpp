// The controls as the installer uses them: radio groups, the check box, MLE import,
// the slider, the drop-down list and the container, each with its notifications.
#include <string>
#include <vector>

#include "pm_fixture.h"

namespace {

// One WM_CONTROL seen by test_proc. `record` and `record_name` are filled only for CN_ENTER from
// control 366.
struct Notification {
  USHORT id;
  USHORT code;
  PVOID record;
  std::string record_name;
};
// Globals because test_proc is a plain function; SetUp clears them before each test.
std::vector<Notification> notes;
std::vector<int> selections_seen;  // LM_QUERYSELECTION at each CBN_EFCHANGE
// Called at WM_INITDLG, so a test can fill or query controls before the script's first step.
std::function<void(HWND)> on_init;

// WM_COMMAND dismisses with the command id, so WinDlgBox returns the id of the button that was
// pressed.
MRESULT test_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      if (on_init) on_init(hwnd);
      return 0;
    case WM_CONTROL: {
      Notification n{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), nullptr, ""};
      if (n.code == CN_ENTER && n.id == 366) {
        // pRecord is null when the activation had no record; record_name then stays empty, and the
        // test reports it as "(none)".
        auto* enter = static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(mp2));
        n.record = enter->pRecord;
        if (enter->pRecord) n.record_name = enter->pRecord->pszName;
      }
      // The selection is queried inside the notification to prove the new selection is already set
      // when the owner is told.
      if (n.code == CBN_EFCHANGE && n.id == 368)
        selections_seen.push_back(static_cast<SHORT>(SHORT1FROMMR(
            WinSendDlgItemMsg(hwnd, 368, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID))));
      notes.push_back(n);
      return 0;
    }
    case WM_COMMAND:
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

class ControlsTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    notes.clear();
    selections_seen.clear();
    on_init = nullptr;
  }
  // Runs a dialog; `inspect` sees it on the screen before the script's last step.
  ULONG run(ULONG id, const std::string& script) {
    pm::test::use_script(script);
    return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, test_proc, 0, id, nullptr);
  }
};

TEST_F(ControlsTest, ClickedRadioButtonsKeepOneCheckedPerGroup) {
  std::vector<std::pair<USHORT, USHORT>> states;
  // The callback runs once per user turn, with `step` kept across calls. A pm::user action returns
  // an empty string on success, so step 3 expects the user's attempt to uncheck 362 to be refused.
  pm::test::use_user([&, step = 0](HWND top) mutable {
    auto query = [&] {
      states.emplace_back(WinQueryButtonCheckstate(top, 362), WinQueryButtonCheckstate(top, 368));
    };
    switch (step++) {
      case 0: return pm::user::check(top, 362, true).empty();
      case 1: query(); return pm::user::check(top, 368, true).empty();
      case 2: query(); return pm::user::press(top, 362).empty();
      case 3: query(); return pm::user::check(top, 362, false) != "" && pm::user::press(top, 371).empty();
      default: return false;
    }
  });
  // 341's Finish button is enabled here by the dialog's own init.
  on_init = [](HWND dlg) { WinEnableControl(dlg, 371, TRUE); };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, test_proc, 0, 341, nullptr), 371u);
  // Checking 368 unchecked 362, and pressing 362 checked it again and unchecked 368.
  std::vector<std::pair<USHORT, USHORT>> expected = {{1, 0}, {0, 1}, {1, 0}};
  EXPECT_EQ(states, expected);
  // Each click told the dialog (BN_CLICKED).
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1].id, 368);
  EXPECT_EQ(notes[1].code, BN_CLICKED);
}

TEST_F(ControlsTest, SetCheckChangesOnlyThatButton) {
  // Starts at 9, so a callback that never ran cannot pass for a state of 0 or 1.
  USHORT other = 9;
  on_init = [&](HWND dlg) {
    WinCheckButton(dlg, 362, 1);
    WinCheckButton(dlg, 363, 1);
    other = WinQueryButtonCheckstate(dlg, 362);
  };
  EXPECT_EQ(run(336, "336 press 371\n"), 371u);
  EXPECT_EQ(other, 1);  // a program's BM_SETCHECK leaves the group alone
}

TEST_F(ControlsTest, CheckBoxFollowsTheUserAndIsQueried) {
  USHORT at_init = 9;
  on_init = [&](HWND dlg) { at_init = WinQueryButtonCheckstate(dlg, 361); };
  pm::test::use_user([&, step = 0](HWND top) mutable {
    if (step++ == 0) return pm::user::check(top, 361, true).empty();
    EXPECT_EQ(WinQueryButtonCheckstate(top, 361), 1);
    return pm::user::press(top, 371).empty();
  });
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, test_proc, 0, 331, nullptr), 371u);
  // At init the box is unchecked (0); the user's check turns it to 1, which the second step
  // checks.
  EXPECT_EQ(at_init, 0);
}

TEST_F(ControlsTest, MleImportInBlocksKeepsTheTextWhole) {
  // A text of CR LF lines whose pairs fall across the 1024-byte block boundaries.
  std::string text;
  // Adds lines until the text reaches at least 5000 bytes, so the import takes several 1024-byte
  // blocks and the last one is short.
  for (int i = 0; text.size() < 5000; ++i) text += "Line " + std::to_string(i) + " of the licence text.\r\n";
  std::string imported;
  on_init = [&](HWND dlg) {
    char buffer[1024];
    WinSendDlgItemMsg(dlg, 360, MLM_SETIMPORTEXPORT, MPFROMP(buffer), MPFROMLONG(sizeof buffer));
    // Starts at -1; after each block the control moves it to just past the text imported so far,
    // at + n.
    IPT ipt = -1;
    for (size_t at = 0; at < text.size(); at += sizeof buffer) {
      // The last block gets only what remains: for a 5010-byte text, at = 4096 gives n = 914.
      size_t n = std::min(sizeof buffer, text.size() - at);
      text.copy(buffer, n, at);
      WinSendDlgItemMsg(dlg, 360, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(n));
      EXPECT_EQ(static_cast<size_t>(ipt), at + n);
    }
    imported = control_view(dlg, 360).mle_text;
  };
  run(331, "331 press 371\n");
  EXPECT_EQ(imported, text);
  // Each CR LF ends exactly one line and does not appear in the line, so a pair split across two
  // blocks must have been joined back together.
  auto lines = pm::wrap_text(imported, 200, true);
  EXPECT_EQ(lines[1], "Line 1 of the licence text.");
  EXPECT_EQ(lines.size(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST_F(ControlsTest, SliderArmMovesInRangePixelsAndStaysInRange) {
  struct Row {
    LONG set;
    USHORT expected;
  };
  std::vector<std::pair<USHORT, USHORT>> seen;
  USHORT range = 0;
  on_init = [&](HWND dlg) {
    // The high word of the reply is the range value; the low word is the arm position.
    range = SHORT2FROMMR(WinSendDlgItemMsg(dlg, 369, SLM_QUERYSLIDERINFO,
                                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPVOID));
    // Tries below the range, both ends, and above it. Out-of-range positions are clamped to 0 and
    // to range - 1 = 359.
    for (LONG pos : {-1L, 0L, 100L, static_cast<LONG>(range) - 1, static_cast<LONG>(range) + 50}) {
      WinSendDlgItemMsg(dlg, 369, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                        MPFROMLONG(pos));
      MRESULT r = WinSendDlgItemMsg(dlg, 369, SLM_QUERYSLIDERINFO,
                                    MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPVOID);
      seen.emplace_back(SHORT1FROMMR(r), SHORT2FROMMR(r));
    }
  };
  run(340, "340 press 371\n");
  // 188 dialog units = 376 pixels of shaft, a cell (8 pixels) kept at each end.
  ASSERT_EQ(range, 360);
  std::vector<std::pair<USHORT, USHORT>> expected = {{0, 360}, {0, 360}, {100, 360}, {359, 360}, {359, 360}};
  EXPECT_EQ(seen, expected);
}

TEST_F(ControlsTest, DropDownListNotifiesItsOwnerOfEachNewSelection) {
  on_init = [](HWND dlg) {
    // Inserted at the end, so the second item gets index 1, the one the script selects by pattern.
    for (const char* item : {"Drive C: 20 megabytes free.", "Drive D: 300 megabytes free."}) {
      SHORT index = static_cast<SHORT>(SHORT1FROMMR(
          WinSendDlgItemMsg(dlg, 368, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item))));
      EXPECT_GE(index, 0);
    }
    // A new list starts with no selection.
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(dlg, 368, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID))),
              LIT_NONE);
    // This selection by the program notifies at init, which is the first entry, 0, in
    // selections_seen.
    WinSendDlgItemMsg(dlg, 368, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  };
  // The pattern step selects item 1. The index step selects item 1 again, so it adds no
  // notification.
  EXPECT_EQ(run(337, "337 select 368 \"Drive D:*\"\n337 select 368 1\n337 press 371\n"), 371u);
  // The program's selection and the user's each notified once (reselecting the same
  // item changes nothing), with the new selection already in place.
  EXPECT_EQ(selections_seen, (std::vector<int>{0, 1}));
  int efchange = 0;
  for (const Notification& n : notes) efchange += n.id == 368 && n.code == CBN_EFCHANGE;
  EXPECT_EQ(efchange, 2);
}

// RECORDCORE comes first so a DirRecord pointer can be passed as a container record.
// CM_ALLOCRECORD is asked for the bytes beyond RECORDCORE.
struct DirRecord {
  RECORDCORE core;
  HPOINTER icon;
  PSZ name;
};

void fill_container(HWND dlg, const std::vector<const char*>& names) {
  HWND cnr = WinWindowFromID(dlg, 366);
  // A count of 0 with no record array removes every record, which lets a refill replace rather
  // than add.
  WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
  auto* first = static_cast<DirRecord*>(PVOIDFROMMR(WinSendMsg(
      cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(DirRecord) - sizeof(RECORDCORE)), MPFROMLONG(names.size()))));
  ASSERT_NE(first, nullptr);
  DirRecord* r = first;
  HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, 381);
  for (const char* name : names) {
    r->icon = icon;
    // The strings are not copied: each record points at the caller's names, which here are string
    // literals.
    r->name = const_cast<PSZ>(name);
    r->core.pszIcon = r->core.pszText = r->core.pszName = r->name;
    r->core.hptrIcon = icon;
    r = reinterpret_cast<DirRecord*>(r->core.preccNextRecord);
  }
  // Inserts the whole chain at the end, at the top of the z-order, with invalidation on.
  RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP,
                  static_cast<ULONG>(names.size())};
  WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri));
}

TEST_F(ControlsTest, ContainerActivationTellsTheOwnerWhichRecord) {
  std::vector<std::string> shown;
  on_init = [&](HWND dlg) {
    fill_container(dlg, {"..", "OS2", "MDOS"});
    fill_container(dlg, {"..", "OS2", "MDOS"});  // a refill replaces the records
    for (const pm::RecordView& r : control_view(dlg, 366).records) shown.push_back(r.name);
    // The icon loaded from resource 381 is reported back as its resource id.
    EXPECT_EQ(control_view(dlg, 366).records[0].icon_resource, 381u);
  };
  // The first activation names "OS2"; the second names no record and so reaches the owner with a
  // null pRecord.
  EXPECT_EQ(run(337, "337 activate 366 \"OS2\"\n337 activate 366\n337 press 371\n"), 371u);
  EXPECT_EQ(shown, (std::vector<std::string>{"..", "OS2", "MDOS"}));
  std::vector<std::string> activated;
  for (const Notification& n : notes)
    if (n.code == CN_ENTER) activated.push_back(n.record ? n.record_name : "(none)");
  EXPECT_EQ(activated, (std::vector<std::string>{"OS2", "(none)"}));
}

TEST_F(ControlsTest, AnEmptyListingIsAnEmptyContainer) {
  size_t count = 9;
  on_init = [&](HWND dlg) {
    HWND cnr = WinWindowFromID(dlg, 366);
    // A zero-record allocation must still return a non-null pointer that can be passed on to
    // CM_INSERTRECORD.
    PVOID none = PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(16), MPFROMLONG(0)));
    EXPECT_NE(none, nullptr);
    RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 0};
    WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(none), MPFROMP(&ri));
    count = control_view(dlg, 366).records.size();
  };
  run(337, "337 press 371\n");
  EXPECT_EQ(count, 0u);
}

TEST_F(ControlsTest, EntryFieldKeepsItsTemplateLimit) {
  std::string long_path(450, 'x');
  std::string text;
  pm::test::use_user([&, step = 0](HWND top) mutable {
    // 450 characters are typed into 367, but the entry field keeps only 400, its limit from the
    // template.
    if (step++ == 0) return pm::user::type(top, 367, long_path).empty();
    char buffer[500];
    WinQueryWindowText(WinWindowFromID(top, 367), sizeof buffer, buffer);
    text = buffer;
    return pm::user::press(top, 371).empty();
  });
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, test_proc, 0, 337, nullptr);
  EXPECT_EQ(text.size(), 400u);
}

}  // namespace
