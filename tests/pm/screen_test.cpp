// The text rendering of the screen: golden dumps of templates guard their layout.
// QVX_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pm_fixture.h"

namespace {

std::string golden_path(const std::string& name) {
  return std::string(QVX_SOURCE_DIR) + "/tests/pm/golden/" + name;
}

void expect_golden(const std::string& name, const std::string& actual) {
  if (const char* update = std::getenv("QVX_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(golden_path(name), std::ios::binary) << actual;
    return;
  }
  std::ifstream in(golden_path(name), std::ios::binary);
  ASSERT_TRUE(in) << "missing " << golden_path(name);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << name;
}

std::string dumped;
std::function<void(HWND)> prepare;

MRESULT dump_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    if (prepare) prepare(hwnd);
    dumped = pm::dump_window(hwnd);
    WinDismissDlg(hwnd, 0);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class ScreenTest : public PmTest {
 protected:
  std::string dump_template(ULONG id) {
    pm::test::use_script("");
    dumped.clear();
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, dump_proc, 0, id, nullptr);
    return dumped;
  }
};

TEST_F(ScreenTest, OverwritePromptTemplate) {
  prepare = [](HWND dlg) {
    WinSetDlgItemText(dlg, 270, "File \"C:\\QVX\\README.TXT\" has a newer modification time. Overwrite?");
  };
  expect_golden("dialog_269.txt", dump_template(269));
}

TEST_F(ScreenTest, WizardPageTemplates) {
  prepare = [](HWND dlg) { WinCheckButton(dlg, 362, 1); };
  for (ULONG id : {329, 336, 340, 341})
    expect_golden("dialog_" + std::to_string(id) + ".txt", dump_template(id));
  prepare = nullptr;
}

TEST_F(ScreenTest, MessageBoxOnTheScreen) {
  std::string screen;
  pm::test::use_user([&](HWND top) {
    screen = pm::dump_screen();
    return pm::user::answer(top, MBID_NO).empty();
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Do you wish to delete the files that were already copied?",
                          "Lumetra Quorvix Setup", 0, MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE),
            ULONG(MBID_NO));
  expect_golden("message_box.txt", screen);
}

TEST_F(ScreenTest, MessageBoxTranscriptEscapesControlCharacters) {
  struct Case {
    const char* text;
    const char* caption;
    ULONG style;
    const char* line;
  } cases[] = {
      {"Line one\r\nLine\ttwo", "Setup", MB_OK, "[MessageBox] Setup|Line one\\r\\nLine\\ttwo|OK\n"},
      {"No caption", nullptr, MB_OK | MB_ERROR, "[MessageBox] Error|No caption|OK\n"},
      {"Second default", "S", MB_YESNO | MB_DEFBUTTON2, "[MessageBox] S|Second default|No\n"},
      {"Bell\x07", "S", MB_OKCANCEL, "[MessageBox] S|Bell\\x07|OK\n"},
  };
  pm::test::use_script("");  // boxes not in the script get their default button
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, c.text, c.caption, 0, c.style);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace
