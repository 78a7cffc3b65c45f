// An express installation of the demo product on a machine that boots from drive D:
// every fixed path and every %BOOTDRIVE% of the payload names D, and drive C, which
// holds no system, is left alone.
#include "common/installer_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The CONFIG.SYS placed on D before the run; the test later expects CONFIG.QVX on D to equal these
// exact lines, CRLF endings included.
const char config_sys[] =
    "PROTSHELL=D:\\OS2\\PMSHELL.EXE\r\n"
    "LIBPATH=.;D:\\OS2\\DLL;\r\n"
    "SET PATH=D:\\OS2;D:\\OS2\\SYSTEM;\r\n";

TEST(BootDriveRun, ExpressInstallationOnBootDriveD) {
  qvxtest::installer_sandbox box;
  fs::path installer = box.work / "qvxsetup.exe";
  // Builds the installer from the demo setup with the packaging tool through the shell; each path
  // is single-quoted, and the tool's combined output goes to a log that the assertion prints if
  // the build fails.
  std::string command = std::string("'") + QVXPACK_PATH + "' build --no-progress --stub '" +
                        QVXINST_PATH + "' --out '" + installer.string() + "' '" +
                        QVX_SOURCE_DIR + "/demo/setup.qvx' > '" +
                        (box.root.path() / "qvxpack.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << qvxtest::read_text(box.root.path() / "qvxpack.log");

  // Boot drive D; C stays mapped but gets no CONFIG.SYS and no OS2 folders.
  qvxtest::write_machine_ini(box.machine, 'D');
  qvxtest::write_text(box.drive('D') / "CONFIG.SYS", config_sys);
  for (const char* dir : {"OS2/INSTALL", "OS2/DLL", "OS2/BOOT"})
    fs::create_directories(box.drive('D') / dir);

  // Each script line names a dialog template id, then checks or presses a control in it.
  auto run = box.run(installer, box.script("329 press 371\n330 press 371\n"
                                           "331 check 361\n331 press 371\n"
                                           "336 check 362\n336 press 371\n"
                                           "339 press 371\n"
                                           "341 check 368\n341 press 371\n"));
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // The log must sit in D's OS2\INSTALL folder, created above.
  std::string log = qvxtest::read_text(box.drive('D') / "OS2/INSTALL/KPINST.LOG");
  EXPECT_TRUE(contains(log, "<FileInst>,D:\\QVX\\qvxconf.exe\r\n")) << log;
  EXPECT_TRUE(contains(log, "<FileInst>,D:\\OS2\\DRIVERS\\VORTANE\\graphics.qvd\r\n")) << log;
  EXPECT_TRUE(contains(log, "<CFAddLine>,D:\\CONFIG.SYS,")) << log;
  EXPECT_TRUE(fs::exists(box.drive('D') / "QVX/qvxconf.exe"));
  EXPECT_TRUE(fs::exists(box.drive('D') / "OS2/DRIVERS/VORTANE/CONFIG/MODES"));
  EXPECT_EQ(qvxtest::read_text(box.drive('D') / "CONFIG.QVX"), config_sys);

  std::string config = qvxtest::read_text(box.drive('D') / "CONFIG.SYS");
  EXPECT_TRUE(contains(config, "DEVICE=D:\\OS2\\DRIVERS\\VORTANE\\VORTANE.SYS\r\n")) << config;
  EXPECT_TRUE(contains(config, "SET QVX_MODES=D:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\MODES\r\n"))
      << config;
  EXPECT_FALSE(contains(config, "C:\\")) << config;

  // Drive C got nothing: no product, no log, no driver files, no wizard files.
  std::vector<std::string> on_c;
  // Only regular files are collected, so any empty folders on C do not fail the test.
  for (const auto& entry : fs::recursive_directory_iterator(box.drive('C')))
    if (entry.is_regular_file()) on_c.push_back(entry.path().string());
  EXPECT_EQ(on_c, std::vector<std::string>{}) << run.err;
}

}  // namespace
