// The text rendering of the screen: golden dumps of templates guard their layout.
// QVX_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pm_fixture.h"
#include "platform/pm/images.h"
#include "platform/pm/templates.h"

namespace {

// Joins the build-time QVX_SOURCE_DIR macro with tests/pm/golden, so golden files are found in the
// source tree wherever the test binary runs.
std::string golden_path(const std::string& name) {
  return std::string(QVX_SOURCE_DIR) + "/tests/pm/golden/" + name;
}

// In update mode this writes the actual text and returns without comparing, so an update run
// always passes. Otherwise it reads the whole golden file in binary mode, so line endings are
// compared byte for byte.
void expect_golden(const std::string& name, const std::string& actual) {
  // Only the first character is tested, so any value starting with '1' turns updating on, and an
  // unset or empty variable turns it off.
  if (const char* update = std::getenv("QVX_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(golden_path(name), std::ios::binary) << actual;
    return;
  }
  std::ifstream in(golden_path(name), std::ios::binary);
  // ASSERT_TRUE returns from this helper at once, so a missing golden file is reported and no
  // comparison is attempted.
  ASSERT_TRUE(in) << "missing " << golden_path(name);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << name;
}

// Shared between dump_proc and the tests, because a dialog procedure is a plain function and
// cannot capture. Both persist from one test to the next in this file.
std::string dumped;
std::function<void(HWND)> prepare;

// At WM_INITDLG the controls already exist. So prepare can fill them, the dump shows the filled
// dialog, and dismissing here ends WinDlgBox's modal loop without any user input.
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
  // The empty script means no scripted input reaches the dialog. Clearing dumped first means a
  // template that never gets WM_INITDLG yields an empty dump rather than the previous test's text.
  std::string dump_template(ULONG id) {
    pm::test::use_script("");
    dumped.clear();
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, dump_proc, 0, id, nullptr);
    return dumped;
  }
};

// Control 270 of dialog 269 has empty text in the template (see the resource table below), so the
// prompt is filled in before the dump.
TEST_F(ScreenTest, OverwritePromptTemplate) {
  prepare = [](HWND dlg) {
    WinSetDlgItemText(dlg, 270, "File \"C:\\QVX\\README.TXT\" has a newer modification time. Overwrite?");
  };
  expect_golden("dialog_269.txt", dump_template(269));
}

TEST_F(ScreenTest, WizardPageTemplates) {
  // The same prepare runs for all four templates, checking button 362 in each.
  prepare = [](HWND dlg) { WinCheckButton(dlg, 362, 1); };
  for (ULONG id : {329, 336, 340, 341})
    expect_golden("dialog_" + std::to_string(id) + ".txt", dump_template(id));
  // Reset so that later dump_template calls do not check the button.
  prepare = nullptr;
}

TEST_F(ScreenTest, MessageBoxOnTheScreen) {
  std::string screen;
  // The callback runs while the box is up. It captures the screen, then answers No, and reports
  // whether answer returned an empty string.
  pm::test::use_user([&](HWND top) {
    screen = pm::dump_screen();
    return pm::user::answer(top, MBID_NO).empty();
  });
  // The result must be MBID_NO because the callback answered No. The screen is compared only after
  // the box has closed.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Do you wish to delete the files that were already copied?",
                          "Lumetra Quorvix Setup", 0, MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE),
            ULONG(MBID_NO));
  expect_golden("message_box.txt", screen);
}

// Each box writes one transcript line to stderr. CR, LF, tab and other control bytes appear as
// escapes, for example "\x07" for the bell. Without a caption, MB_ERROR gives "Error". With an
// empty script, MB_DEFBUTTON2 makes the second button, No, the answer.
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
    // Capturing per box lets each line be compared on its own.
    testing::internal::CaptureStderr();
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, c.text, c.caption, 0, c.style);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace

namespace {

TEST(Resources, PicturesAndIconsAreCompiledIn) {
  // Ids 316 to 323 must all be 100 by 275 images. Id 324, just past that range, must be absent.
  for (ULONG id = 316; id <= 323; ++id) {
    auto img = pm::load_image(id);
    ASSERT_TRUE(img) << id;
    EXPECT_EQ(img->width, 100);
    EXPECT_EQ(img->height, 275);
  }
  // These two ids must load both as images and as pointers.
  for (ULONG id : {261, 381}) {
    ASSERT_TRUE(pm::load_image(id)) << id;
    EXPECT_NE(WinLoadPointer(HWND_DESKTOP, 0, id), 0u);
  }
  EXPECT_FALSE(pm::load_image(324));
}

// A control with no font of its own takes the dialog's font. Enabled means the WS_DISABLED bit is
// clear.
TEST(Resources, TemplatesCarryTheTablesDetails) {
  struct Row {
    ULONG dialog, control;
    const char* text;
    bool enabled;
    const char* font;
  } rows[] = {
      {339, 371, "Start Install", true, "9.WarpSans"},
      {341, 371, "Finish", true, "9.WarpSans"},
      {341, 370, "<< Back", false, "9.WarpSans"},
      {341, 258, "Exit Installation", false, "9.WarpSans"},
      {331, 349, "Software Licence Agreement", true, "9.WarpSans Bold"},
      {337, 367, "c:\\qvx", true, "9.WarpSans"},
      {269, 265, "Yes", true, "9.WarpSans Bold"},
      {269, 270, "", true, "9.WarpSans"},
  };
  for (const Row& r : rows) {
    const pm::DialogTemplate* t = pm::find_template(r.dialog);
    ASSERT_NE(t, nullptr) << r.dialog;
    const pm::ControlTemplate* c = nullptr;
    // If an id occurs twice, the last match is the one checked.
    for (const auto& ct : t->controls)
      if (ct.id == r.control) c = &ct;
    ASSERT_NE(c, nullptr) << r.dialog << "/" << r.control;
    EXPECT_EQ(c->text, r.text);
    EXPECT_EQ(!(c->style & WS_DISABLED), r.enabled) << r.dialog << "/" << r.control;
    EXPECT_EQ(c->font.empty() ? t->font : c->font, r.font) << r.dialog << "/" << r.control;
  }
  // These ids lie between present templates 331 and 336 yet have no template.
  for (ULONG missing : {332, 333, 334, 335}) EXPECT_EQ(pm::find_template(missing), nullptr);
}

// Parse errors carry the line number they arise on. A missing final "end" has no line and is
// reported on its own.
TEST(Resources, TemplateFaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"dialog 1 \"x\" at 0 0 size 1 1\n  button 2 \"b\" at 0 0 size 1 1\nend\n", "line 2: unknown control kind button"},
      {"dialog 1 \"x\" at 0 0 size 1 1 style WS_NOPE\nend\n", "line 1: unknown style WS_NOPE"},
      {"dialog 1 \"x\" at 0 0 size 1\nend\n", "line 1: a number expected"},
      {"dialog 1 \"x\" at 0 0 size 1 1\n", "\"end\" missing at the end"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pm::parse_templates(c.text, &error));
    // A substring match lets the message carry more than the expected text.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace

// Lines keep their leading blanks (tabs to stops eight columns apart); a break drops the
// blanks it falls on; a word wider than the line is cut.
TEST(WrapText, KeepsIndentationAndBreaksAtBlanks) {
  // For example, "ab\tc" expands the tab at column 2 to column 8, giving "ab      c". In "
  // longword" at width 8, the six-blank indent plus "lo" fills the line and "ngword" starts the
  // next one without indent.
  struct wrap_case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  };
  // In "one  two   three" at width 8, "one  two" is exactly 8 wide, so the three blanks at the
  // break are dropped. Each "\r\n" ends a line, so two in a row give two empty lines.
  const wrap_case cases[] = {
      {"  - first item\r\n\t- tabbed\r\n", 20, {"  - first item", "        - tabbed"}},
      {"ab\tc", 20, {"ab      c"}},
      {"    indented words that wrap", 14, {"    indented", "words that", "wrap"}},
      {"one  two   three", 8, {"one  two", "three"}},
      {"      longword", 8, {"      lo", "ngword"}},
      {"exactly8 next", 8, {"exactly8", "next"}},
      {"\r\n\r\nx", 5, {"", "", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pm::wrap_text(c.text, c.width, true), c.lines) << c.text;
}
