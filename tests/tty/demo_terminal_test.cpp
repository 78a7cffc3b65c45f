// The demo installer in a terminal (tmux), driven by keys from the first page to Finish
// with "Reboot later", the text viewer opened, scrolled, switched and closed on the way;
// then the installed files on the demo machine.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "e2e/demo_machine.h"
#include "tty/tmux_session.h"

namespace {

using namespace ttytest;

std::string command_for(const e2e::DemoMachine& machine) {
  return "cd " + sh_quote(machine.machine_dir().string()) +
         " && env LANG=C.UTF-8 LC_ALL=C.UTF-8 OS2_PM=tty OS2_MACHINE=" + sh_quote(machine.machine_dir().string()) +
         " " + sh_quote(e2e::demo_installer().string());
}

bool shows(TmuxSession& term, const std::string& text) { return term.screen().find(text) != std::string::npos; }

// The welcome page's notice of a machine without PCI display: OK.
void answer_notice(TmuxSession& term) {
  ASSERT_TRUE(term.wait_for("No PCI display device has been detected")) << term.screen();
  ASSERT_TRUE(term.wait_for("[OK]")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_until([&] { return !shows(term, "[OK]"); }, 20000)) << term.screen();
}

TEST(DemoInTerminal, FirstPageToFinishWithRebootLater) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  e2e::DemoMachine machine;
  TmuxSession term(110, 34, command_for(machine));

  ASSERT_TRUE(term.wait_for("Beta Software Notice")) << term.screen();
  // The notice's last text, longer in cells than its control, goes on in the free rows.
  EXPECT_TRUE(term.wait_for("release on a production machine.", 20000)) << term.screen();
  ASSERT_TRUE(term.wait_focused("Next >>")) << term.focused();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Welcome to Lumetra Quorvix")) << term.screen();
  ASSERT_NO_FATAL_FAILURE(answer_notice(term));

  // The viewer: a second window, maximised, that takes PgDn, F6 switches away from and
  // back to, and Esc closes.
  ASSERT_TRUE(term.tab_to("View Product")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("readme.txt")) << term.screen();
  ASSERT_TRUE(term.wait_for("Product Description and Release Notes")) << term.screen();
  EXPECT_NE(term.screen().find("F6 switch window"), std::string::npos) << term.screen();
  term.keys({"NPage"});
  EXPECT_TRUE(term.wait_until([&] { return !shows(term, "Product Description and Release Notes"); }, 20000))
      << term.screen();
  term.keys({"F6"});
  EXPECT_TRUE(term.wait_for("Welcome to Lumetra Quorvix", 20000)) << term.screen();
  term.keys({"F6"});
  EXPECT_TRUE(term.wait_until([&] { return !shows(term, "Welcome to Lumetra Quorvix"); }, 20000)) << term.screen();
  term.keys({"Escape"});
  ASSERT_TRUE(term.wait_until([&] { return !shows(term, "readme.txt"); }, 20000)) << term.screen();
  ASSERT_TRUE(term.wait_for("Welcome to Lumetra Quorvix")) << term.screen();
  // The focus goes back to the viewer button once the page enables it again.
  ASSERT_TRUE(term.wait_focused("View Product")) << term.focused();

  ASSERT_TRUE(term.tab_to("Next >>")) << term.focused();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Software Licence Agreement")) << term.screen();
  ASSERT_TRUE(term.tab_to("I have read")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.keys({"Enter"});

  ASSERT_TRUE(term.wait_for("Select Installation Type")) << term.screen();
  ASSERT_TRUE(term.wait_for("(*) Express Installation")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Ready to begin installation")) << term.screen();
  term.keys({"Enter"});  // Start Install

  ASSERT_TRUE(term.wait_for("Installation Completed", 120000)) << term.screen();
  ASSERT_TRUE(term.tab_to("Reboot now")) << term.focused();
  term.keys({"Down"});
  ASSERT_TRUE(term.wait_for("(*) Reboot later")) << term.screen();
  term.keys({"Enter"});  // Finish
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();

  // The transcript is not dumped onto the terminal after the screen.
  EXPECT_EQ(term.screen().find("[Dialog]"), std::string::npos) << term.screen();
  EXPECT_TRUE(machine.exists('C', "QVX/qvxconf.exe"));
  EXPECT_TRUE(machine.exists('C', "QVX/disk/setup.cmd"));
  EXPECT_TRUE(machine.exists('C', "OS2/DRIVERS/VORTANE"));
  EXPECT_TRUE(machine.exists('C', "CONFIG.QVX"));
  EXPECT_NE(machine.config_sys(), e2e::initial_config_sys);
  EXPECT_NE(machine.install_log().find("QVX"), std::string::npos) << machine.install_log();
  EXPECT_FALSE(machine.restart_requested());
}

// A custom installation by mouse and keys: the drive from the drop-down list, the
// destination browsed in the container (double click, Home, Down, Enter), then a path
// typed into the entry field.
TEST(DemoInTerminal, CustomInstallationWithContainerListAndEntry) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  e2e::DemoMachine machine;
  TmuxSession term(110, 34, command_for(machine));

  ASSERT_TRUE(term.wait_for("Beta Software Notice")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Welcome to Lumetra Quorvix")) << term.screen();
  ASSERT_NO_FATAL_FAILURE(answer_notice(term));
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Software Licence Agreement")) << term.screen();
  term.click(term.locate("[ ] I have read"));
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Select Installation Type")) << term.screen();
  ASSERT_TRUE(term.tab_to("Express Installation")) << term.focused();
  term.keys({"Down"});
  ASSERT_TRUE(term.wait_for("(*) Custom Installation")) << term.screen();
  term.keys({"Enter"});

  ASSERT_TRUE(term.wait_for("Select Destination Directory")) << term.screen();
  ASSERT_TRUE(term.wait_for("Drive C:")) << term.screen();
  term.click(term.locate("Drive C:"));  // opens the list
  ASSERT_TRUE(term.wait_for("Drive D:")) << term.screen();
  term.click(term.locate("Drive D:"));
  ASSERT_TRUE(term.wait_for("Apps")) << term.screen();
  term.click(term.locate("Apps"), true);
  ASSERT_TRUE(term.wait_for("D:\\Apps")) << term.screen();
  ASSERT_TRUE(term.wait_for("Utils")) << term.screen();
  // The records are ".." and "Utils": Home, Down, Enter goes into Utils.
  term.keys({"Home", "Down", "Enter"});
  ASSERT_TRUE(term.wait_for("D:\\Apps\\Utils")) << term.screen();
  // Utils has no directories: its record list is ".." alone.
  ASSERT_TRUE(term.wait_until([&] { return !shows(term, "\u25a0 Utils"); }, 20000)) << term.screen();
  term.keys({"Home", "Enter"});  // ".."
  ASSERT_TRUE(term.wait_until([&] { return !shows(term, "D:\\Apps\\Utils"); }, 20000)) << term.screen();
  ASSERT_TRUE(term.wait_for("D:\\Apps")) << term.screen();

  // A path typed over the chosen one.
  term.click(term.locate("D:\\Apps"));
  for (int i = 0; i < 12; ++i) term.keys({"BSpace"});
  term.type("D:\\Products\\QVX");
  ASSERT_TRUE(term.wait_for("D:\\Products\\QVX")) << term.screen();
  term.keys({"Enter"});

  ASSERT_TRUE(term.wait_for("OS/2 Driver Options")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Ready to begin installation")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Installation Completed", 120000)) << term.screen();
  term.click(term.locate("Reboot later"));
  ASSERT_TRUE(term.wait_for("(*) Reboot later")) << term.screen();
  term.click(term.locate("Finish"));
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();

  EXPECT_TRUE(machine.exists('D', "Products/QVX/qvxconf.exe"));
  EXPECT_FALSE(machine.exists('D', "Apps/qvxconf.exe"));
  EXPECT_FALSE(machine.exists('C', "QVX"));
  EXPECT_NE(machine.install_log().find("D:\\Products\\QVX\\qvxconf.exe"), std::string::npos) << machine.install_log();
  EXPECT_FALSE(machine.restart_requested());
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The words of the texts, check boxes and radio buttons of a dialog template of
// resources/dialogs.dlg.
std::vector<std::string> template_words(unsigned dialog) {
  std::istringstream lines(qvxtest::read_text(fs::path(QVX_SOURCE_DIR) / "resources" / "dialogs.dlg"));
  std::vector<std::string> words;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("dialog ", 0) == 0) inside = line.rfind("dialog " + std::to_string(dialog) + " ", 0) == 0;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (!inside || (kind != "text" && kind != "checkbox" && kind != "radiobutton")) continue;
    size_t open = line.find('"'), close = open;
    while ((close = line.find('"', close + 1)) != std::string::npos && line[close - 1] == '\\') {
    }
    std::string text = line.substr(open + 1, close - open - 1), plain;
    for (size_t i = 0; i < text.size(); ++i) plain += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
    std::istringstream split(plain);
    for (std::string w; split >> w;) words.push_back(w);
  }
  return words;
}

// The words of a template that the screen does not show (whole, between blanks, borders
// or pictures).
std::vector<std::string> hidden_words(TmuxSession& term, unsigned dialog) {
  term.settle();
  std::string screen = term.screen();
  for (char& c : screen)
    if (static_cast<unsigned char>(c) >= 0x80) c = ' ';
  std::istringstream split(screen);
  std::set<std::string> shown;
  for (std::string w; split >> w;) shown.insert(w);
  std::vector<std::string> hidden;
  for (const std::string& w : template_words(dialog))
    if (!shown.count(w)) hidden.push_back(w);
  return hidden;
}

// In the smallest terminal we support (made so while the first page shows), every word
// of every page's texts and choices is on the screen: texts take the rows they need,
// labels wrap beside their buttons.
TEST(DemoInTerminal, EveryWordOfThePagesShowsIn80x25) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  e2e::DemoMachine machine;
  TmuxSession term(110, 34, command_for(machine));
  using words = std::vector<std::string>;

  ASSERT_TRUE(term.wait_for("Beta Software Notice")) << term.screen();
  // The first page, placed in the middle of the larger terminal, moves into view when
  // the terminal shrinks.
  term.resize(80, 25);
  ASSERT_TRUE(term.wait_until([&] { return shows(term, "\u2518") && shows(term, "Next >>"); }, 20000))
      << term.screen();
  EXPECT_EQ(hidden_words(term, 329), words{}) << term.screen();
  term.keys({"Enter"});
  ASSERT_NO_FATAL_FAILURE(answer_notice(term));
  EXPECT_EQ(hidden_words(term, 330), words{}) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Software Licence Agreement")) << term.screen();
  EXPECT_EQ(hidden_words(term, 331), words{}) << term.screen();
  term.click(term.locate("[ ] I have read"));
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Select Installation Type")) << term.screen();
  EXPECT_EQ(hidden_words(term, 336), words{}) << term.screen();
  ASSERT_TRUE(term.tab_to("Express Installation")) << term.focused();
  term.keys({"Down"});
  ASSERT_TRUE(term.wait_for("(*) Custom Installation")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Select Destination Directory")) << term.screen();
  EXPECT_EQ(hidden_words(term, 337), words{}) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("OS/2 Driver Options")) << term.screen();
  EXPECT_EQ(hidden_words(term, 338), words{}) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Ready to begin installation")) << term.screen();
  EXPECT_EQ(hidden_words(term, 339), words{}) << term.screen();
  term.keys({"Escape"});  // closing the page is Exit
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
}

}  // namespace
