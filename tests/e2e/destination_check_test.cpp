// The destination page's checks on Next: a typed destination the installation cannot use
// is refused with the reason and the page stays; too little room on the target drive is
// refused with both figures; Back and Next keep what the user typed; a drive change
// falls back to the nearest directory that exists there.
#include "demo_machine.h"

namespace {

using namespace e2e;

const char to_destination[] = "336 check 363\n336 press 371\n";

// The KB the product directory's files take on a drive of 4 KB allocation units,
// counted from the demo's own tree.
long product_directory_kb() {
  long bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QVX_SOURCE_DIR) / "demo/package1/USERDIR"))
    if (entry.is_regular_file()) bytes += (long(entry.file_size()) + 4095) / 4096 * 4096;
  return bytes / 1024;
}

TEST(DestinationCheck, EachUnusableDestinationIsRefusedWithItsReason) {
  struct Case {
    const char* typed;
    const char* reason;  // a pattern of the message: ? stands for each double quote
  };
  const Case cases[] = {
      {"", "Please enter the destination directory."},
      {"C:Zorp", "?C:Zorp? is not a full path.*"},
      {"relative", "?relative? is not a full path.*"},
      {"Q:\\X", "Drive Q: does not exist*"},
      {"C:\\a?b", "?a?b? is not a valid directory name.*"},
      {"C:\\Apps\\a|b", "?a|b? is not a valid directory name.*"},
      {"C:\\Apps\\\\QVX", "?? is not a valid directory name.*"},
      {"C:\\QVX.", "?QVX.? is not a valid directory name.*"},
      {"C:\\CONFIG.SYS", "?C:\\CONFIG.SYS? is a file, not a directory.*"},
      {"C:\\CONFIG.SYS\\QVX", "?C:\\CONFIG.SYS? is a file, not a directory.*"},
  };
  std::string script = std::string(to_installation_type) + to_destination;
  for (const Case& c : cases)
    script += std::string("337 type 367 \"") + c.typed + "\"\n337 press 371\nmsgbox \"" + c.reason + "\" ok\n";
  script += "337 press 258\n";

  DemoMachine m;
  run_result r = m.run(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Every refusal kept the destination page: it was shown once, and nothing followed it.
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 337}));
  EXPECT_EQ(m.boxes().size(), 1 + std::size(cases)) << r.err;  // the display notice first
  EXPECT_FALSE(m.exists('C', "OS2/INSTALL/KPINST.LOG"));
  EXPECT_FALSE(m.exists('C', "Apps"));
  EXPECT_EQ(m.config_sys(), initial_config_sys);
}

TEST(DestinationCheck, TooLittleRoomOnTheTargetDriveGivesBothFigures) {
  DemoMachine m;
  std::string ini = read_text(m.machine_dir() / "machine.ini") + "[free_space_mb]\nD = 0\n";
  write_text(m.machine_dir() / "machine.ini", ini);
  std::string refusal = "The selected packages need " + std::to_string(product_directory_kb()) +
                        " KB on drive D:, but only 0 KB are free there.*";
  run_result r = m.run(std::string(to_installation_type) + to_destination +
                       "337 type 367 \"D:\\Apps\\QVX\"\n337 press 371\n"
                       "msgbox \"" + refusal + "\" ok\n"
                       // The boot drive has the room: the same product goes there.
                       "337 type 367 \"C:\\Apps\\QVX\"\n337 press 371\n"
                       "338 press 371\n339 press 371\n" + finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 337, 338, 339, 340, 341}));
  EXPECT_FALSE(m.exists('D', "Apps/QVX"));
  EXPECT_TRUE(m.exists('C', "Apps/QVX/qvxconf.exe"));
  EXPECT_TRUE(contains(m.install_log(), "<FileInst>,C:\\Apps\\QVX\\qvxconf.exe\r\n"));
}

TEST(DestinationCheck, BackThenNextKeepsTheTypedPath) {
  DemoMachine m;
  run_result r = m.run(std::string(to_installation_type) + to_destination +
                       "337 type 367 \"D:\\Apps\\QVX\"\n337 press 371\n"
                       "338 press 370\n"  // back to the destination page, then on without typing
                       "337 press 371\n"
                       "338 press 371\n339 press 371\n" + finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 337, 338, 337, 338, 339, 340, 341}));
  EXPECT_TRUE(m.exists('D', "Apps/QVX/qvxconf.exe"));
  EXPECT_FALSE(m.exists('C', "QVX"));
}

TEST(DestinationCheck, ADriveChangeFallsBackToTheNearestExistingDirectory) {
  DemoMachine m;
  fs::create_directories(m.host('D', "OS2"));
  run_result r = m.run(std::string(to_installation_type) + to_destination +
                       "337 activate 366 OS2\n337 activate 366 DLL\n"  // C:\OS2\DLL
                       "337 select 368 \"Drive D:*\"\n"                  // D:\OS2\DLL is missing: D:\OS2
                       "337 activate 366 ..\n"                           // D:\ is within reach
                       "337 activate 366 Apps\n"
                       "337 press 371\n"
                       "338 press 371\n339 press 371\n" + finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(m.exists('D', "Apps/qvxconf.exe"));
  EXPECT_TRUE(contains(m.install_log(), "<FileInst>,D:\\Apps\\qvxconf.exe\r\n"));
}

TEST(DestinationCheck, TheCompletionPageProposesTheRestartAfterACompletedInstallation) {
  DemoMachine m;
  run_result r = m.run(std::string(to_installation_type) + "336 press 371\n339 press 371\n341 press 371\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(m.restart_requested());
}

}  // namespace
