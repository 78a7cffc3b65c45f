// The installer from the first page to the end, run as the real program with a
// headless user script: express and custom installations, the destination browser,
// the driver options, Back and Exit, the licence box, the readme viewer and the
// completion page's reboot choice.
#include "demo_machine.h"

namespace {

using namespace e2e;

const char product_files[][40] = {"qvxconf.exe", "dll/qvxpmi.dll", "disk/setup.cmd", "docs/faq.txt",
                                  "tools/qvxmon.exe", "readme.txt"};

// What every completed installation into user_path (OS/2 form) leaves behind.
void expect_completed(const DemoMachine& m, const std::string& user_path, bool setup_ran) {
  char drive = user_path[0];
  std::string dir = user_path.size() > 3 ? user_path.substr(3) + "/" : "";
  for (char& c : dir) if (c == '\\') c = '/';
  for (const char* file : product_files) EXPECT_TRUE(m.exists(drive, dir + file)) << dir + file;
  EXPECT_TRUE(m.exists('C', "OS2/DRIVERS/VORTANE/graphics.qvd"));
  EXPECT_TRUE(m.exists('C', "OS2/DRIVERS/VORTANE/CONFIG/MODES"));
  for (const char* wizard_file : {"driver.tab", "license.txt", "readme.txt"})
    EXPECT_FALSE(m.exists('C', wizard_file)) << wizard_file << " left in the boot drive's root";

  std::string log = m.install_log();
  EXPECT_TRUE(starts_with(log, "[Lumetra Quorvix]\r\n<Version>,7.0.0\r\n<Start>\r\n")) << log.substr(0, 80);
  EXPECT_TRUE(contains(log, "<FileInst>," + user_path + "\\qvxconf.exe\r\n"));
  EXPECT_TRUE(contains(log, "<FileInst>,C:\\OS2\\DRIVERS\\VORTANE\\graphics.qvd\r\n"));
  EXPECT_TRUE(contains(log, "<WPSFolderAdd>,Lumetra Quorvix," + user_path + "\\icons\\folder.ico,<WP_DESKTOP>,"));
  EXPECT_TRUE(contains(log, "<WPSObjectAdd>,Lumetra on the Web,WPUrl,<QVX_FOLDER>,<QVX_WEB>,"));
  EXPECT_TRUE(contains(log, "<CFAddLine>,C:\\CONFIG.SYS,SET QVX_HOME=" + user_path + "\r\n"));
  EXPECT_TRUE(ends_with(log, "<End>\r\n"));
  EXPECT_FALSE(contains(log, "<Removed>"));

  std::string config = m.config_sys();
  EXPECT_TRUE(contains(config, "LIBPATH=.;C:\\OS2\\DLL;" + user_path + "\\dll;\r\n")) << config;
  EXPECT_TRUE(contains(config, "DEVICE=C:\\OS2\\DRIVERS\\VORTANE\\VORTANE.SYS\r\n"));
  EXPECT_EQ(m.text('C', "CONFIG.QVX"), initial_config_sys);

  std::string store = m.wps_store();
  EXPECT_TRUE(contains(store, "objectid = <QVX_FOLDER>"));
  EXPECT_TRUE(contains(store, "EXENAME=" + user_path + "\\qvxconf.exe;"));
  EXPECT_TRUE(contains(store, "class = WPUrl"));

  EXPECT_EQ(m.exists(drive, dir + "disk/setup.log"), setup_ran);
}

TEST(WizardFlow, ExpressInstallation) {
  DemoMachine m;
  run_result r = m.run(std::string(to_installation_type) +
                       "336 check 362\n336 press 371\n"
                       "339 press 371\n" +
                       finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 339, 340, 341}));
  ASSERT_EQ(m.boxes().size(), 1u) << r.err;
  EXPECT_TRUE(starts_with(m.boxes()[0], "No PCI display device has been detected in your system."));
  expect_completed(m, "C:\\QVX", true);
  EXPECT_TRUE(contains(m.text('C', "QVX/disk/setup.log"), "15 display modes enabled."));
  EXPECT_FALSE(m.restart_requested());
}

TEST(WizardFlow, CustomInstallationBrowsesToTheDestination) {
  DemoMachine m;
  run_result r = m.run(std::string(to_installation_type) +
                       "336 check 363\n336 press 371\n"
                       "337 select 368 \"Drive D:*\"\n"
                       "337 activate 366 Apps\n"
                       "337 activate 366 Utils\n"
                       "337 activate 366 ..\n"
                       "337 press 371\n"
                       "338 check 363\n338 press 371\n"
                       "339 press 371\n" +
                       finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 337, 338, 339, 340, 341}));
  // "Leave current OS/2 display driver active": no setup command session.
  expect_completed(m, "D:\\Apps", false);
  EXPECT_FALSE(m.exists('C', "QVX"));
}

TEST(WizardFlow, TypedPathWithLoadedDriverModuleSkipsDriverOptions) {
  DemoMachine m({.modules = "QVXPMI.DLL"});
  run_result r = m.run(std::string(to_installation_type) +
                       "336 check 363\n336 press 371\n"
                       "337 type 367 \"D:\\Products\\QVX\\\"\n"
                       "337 press 371\n"
                       // Back from the confirmation of a custom installation shows the
                       // driver options page, although it was passed over on the way.
                       "339 press 370\n"
                       "338 check 363\n338 press 371\n"
                       "339 press 371\n" +
                       finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 337, 339, 338, 339, 340, 341}));
  // The choice on the driver options page counts: no setup session.
  expect_completed(m, "D:\\Products\\QVX", false);
}

TEST(WizardFlow, LoadedDriverModuleActivatesTheDriver) {
  DemoMachine m({.modules = "QVXPMI.DLL"});
  run_result r = m.run(std::string(to_installation_type) +
                       "336 check 363\n336 press 371\n"
                       "337 type 367 \"D:\\\"\n"
                       "337 press 371\n"
                       "339 press 371\n" +
                       finish_later);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 337, 339, 340, 341}));
  // "D:\" becomes the user path "D:"; USERDIR\x lands in D:\x.
  EXPECT_TRUE(contains(m.install_log(), "<FileInst>,D:\\qvxconf.exe\r\n"));
  EXPECT_TRUE(m.exists('D', "disk/setup.log"));
}

TEST(WizardFlow, BackFromConfirmationAfterExpressAndAfterCustom) {
  DemoMachine m;
  run_result r = m.run(std::string(to_installation_type) +
                       "336 press 371\n"   // express is preselected
                       "339 press 370\n"   // back to the installation type
                       "336 check 363\n336 press 371\n"
                       "337 type 367 \"D:\\Games\"\n337 press 371\n"
                       "338 press 371\n"   // activation is preselected
                       "339 press 370\n"   // back to the driver options
                       "338 press 370\n"   // and to the destination
                       "337 press 370\n"   // and to the installation type
                       "336 press 370\n"   // and to the licence
                       "331 press 258\n");  // Exit ends the wizard without a question
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 339, 336, 337, 338, 339, 338, 337, 336, 331}));
  EXPECT_FALSE(m.exists('C', "OS2/INSTALL/KPINST.LOG"));
  EXPECT_EQ(m.config_sys(), initial_config_sys);
}

TEST(WizardFlow, LicenceMustBeAcceptedAndStaysAccepted) {
  DemoMachine m;
  run_result r = m.run(
      "329 press 371\n330 press 371\n"
      "331 press 371\n"  // refused: the box is not checked
      "msgbox \"Please click the I agree checkmark*\" ok\n"
      "331 check 361\n331 press 371\n"
      "336 press 370\n"
      "331 press 371\n"  // the box is checked again when the page comes back
      "336 press 370\n331 press 370\n330 press 370\n"
      "329 press 258\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The refusal keeps the page open: no second 331 before 336.
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 331, 336, 331, 330, 329}));
  std::vector<std::string> boxes = m.boxes();
  int refusals = 0;
  for (const std::string& box : boxes)
    refusals += starts_with(box, "Please click the I agree checkmark when you have read the license and agree.|");
  EXPECT_EQ(refusals, 1) << r.err;
  // Every visit of the welcome page runs the detection again.
  EXPECT_EQ(boxes.size(), 3u) << r.err;
  EXPECT_FALSE(m.exists('C', "license.txt"));
}

TEST(WizardFlow, ReadmeViewerOpensAndClosesTwice) {
  DemoMachine m;
  run_result r = m.run(
      "329 press 371\n"
      "330 press 359\n"
      "window \"readme.txt\" close\n"
      "330 press 359\n"
      "window \"readme.txt\" close\n"
      "330 press 371\n"
      "331 press 258\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331}));
  EXPECT_FALSE(m.exists('C', "readme.txt"));
}

TEST(WizardFlow, RebootNowRecordsTheRestart) {
  DemoMachine m;
  run_result r = m.run(std::string(to_installation_type) +
                       "336 press 371\n339 press 371\n"
                       "341 check 362\n341 press 371\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(m.restart_requested());
  expect_completed(m, "C:\\QVX", true);
}

}  // namespace
