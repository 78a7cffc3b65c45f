// The uninstaller (the stub with /U /S) on installations recorded in the install log:
// the machine of before given back, what the user changed kept and listed, a rerun
// after an interrupted run finishing the job, and nothing done without an installation.
#include <utime.h>

#include "uninstall_machine.h"

namespace {

using namespace uninstalltest;

const char config_before[] =
    "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n"
    "LIBPATH=.;C:\\OS2\\DLL;\r\n"
    "SET PATH=C:\\OS2;\r\n"
    "REM old line\r\n"
    "DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS\n"  // a lone LF and the end-of-file mark survive
    "\x1A";
const char config_installed[] =
    "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n"
    "LIBPATH=.;C:\\OS2\\DLL;C:\\QVX\\DLL;\r\n"
    "SET PATH=C:\\OS2;\r\n"
    "DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS\r\n"
    "DEVICE=C:\\QVX\\QVX.SYS\r\n"
    "SET QVX_HOME=C:\\QVX\r\n";
// The records of that edit: a line removed, one added, one changed, one more added.
const char* const config_records[] = {
    "<CFSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.001,C:\\CONFIG.SYS",
    "<CFIndex>,3", "<CFRemLine>,C:\\CONFIG.SYS,REM old line",
    "<CFIndex>,4", "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\QVX\\QVX.SYS",
    "<CFIndex>,1", "<CFRemLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;",
    "<CFIndex>,1", "<CFAddLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;C:\\QVX\\DLL;",
    "<CFIndex>,5", "<CFAddLine>,C:\\CONFIG.SYS,SET QVX_HOME=C:\\QVX",
    "<CFDone>,C:\\CONFIG.SYS"};

std::string store_object(int number, const char* handle, const char* cls, const char* title, const char* location,
                         const char* id) {
  return "[object " + std::to_string(number) + "]\nhandle = " + handle + "\nclass = " + cls + "\ntitle = " + title +
         "\nlocation = " + location + "\nobjectid = " + id + "\nsetup = OBJECTID=" + id + "\n\n";
}
const std::string store_before = store_object(1, "0x00030001", "WPFolder", "Mine", "<WP_DESKTOP>", "<MINE>");
const std::string store_installed =
    store_before + store_object(2, "0x00030002", "WPFolder", "Quorvix", "<WP_DESKTOP>", "<QVX_FOLDER>") +
    store_object(3, "0x00030003", "WPProgram", "Config", "<QVX_FOLDER>", "<QVX_CONFIG>");

// A machine before the installation: CONFIG.SYS, a shared DLL (read-only, an old time
// stamp) and a desktop folder of the user's.
void arrange_before(UninstallMachine& m) {
  m.put("CONFIG.SYS", config_before);
  m.put("OS2/DLL/SHARED.DLL", "old shared version");
  struct utimbuf old_time = {978307200, 978307200};  // 2001-01-01
  utime(m.c("OS2/DLL/SHARED.DLL").c_str(), &old_time);
  fs::permissions(m.c("OS2/DLL/SHARED.DLL"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  m.put("OS2/WPSOBJ.TXT", store_before);
}

// What the installation did, as the machine and the log show it.
long install(UninstallMachine& m) {
  long id = m.begin_installation();
  m.record("<NewDir>,C:\\QVX");
  fs::create_directories(m.c("QVX/SUB"));
  m.record("<NewDir>,C:\\QVX\\SUB");
  m.installed_file("C:\\QVX\\README.TXT", "QVX/README.TXT", "read me\r\n");
  m.installed_file("C:\\QVX\\SUB\\QVXCONF.EXE", "QVX/SUB/QVXCONF.EXE", std::string(5000, 'x'));
  fs::copy_file(m.c("OS2/DLL/SHARED.DLL"), m.c("OS2/INSTALL/QVXSAVE/F0000001.SAV"), fs::copy_options::copy_symlinks);
  struct utimbuf old_time = {978307200, 978307200};
  utime(m.c("OS2/INSTALL/QVXSAVE/F0000001.SAV").c_str(), &old_time);
  m.record("<FileSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\F0000001.SAV,C:\\OS2\\DLL\\SHARED.DLL");
  fs::remove(m.c("OS2/DLL/SHARED.DLL"));
  m.installed_file("C:\\OS2\\DLL\\SHARED.DLL", "OS2/DLL/SHARED.DLL", "new shared version");
  m.record("<WPSNew>,<QVX_FOLDER>");
  m.record("<WPSFolderAdd>,Quorvix,,<WP_DESKTOP>,<QVX_FOLDER>,");
  m.record("<WPSNew>,<QVX_CONFIG>");
  m.record("<WPSProgramAdd>,Config,C:\\QVX\\SUB\\QVXCONF.EXE,,<QVX_FOLDER>,<QVX_CONFIG>,");
  m.put("OS2/WPSOBJ.TXT", store_installed);
  m.put("OS2/INSTALL/QVXSAVE/CONFIG.001", config_before);
  for (const char* record : config_records) m.record(record);
  m.put("CONFIG.SYS", config_installed);
  m.record("<End>");
  m.write_log();
  return id;
}

TEST(Uninstall, GivesBackTheMachineOfBefore) {
  UninstallMachine m;
  arrange_before(m);
  Snapshot before = m.snapshot();
  long id = install(m);

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(m.snapshot(), before);
  EXPECT_EQ(m.text("CONFIG.SYS"), config_before);
  EXPECT_TRUE(kept_lines(r).empty()) << r.out;
  EXPECT_NE(r.out.find("Restart the computer"), std::string::npos) << r.out;
  EXPECT_TRUE(r.message_boxes().empty()) << r.err;  // silent: no page, no question
  EXPECT_TRUE(r.dialogs().empty()) << r.err;

  std::string section = m.log().substr(m.written_log().size());
  EXPECT_EQ(section.rfind("[Lumetra Quorvix]\r\n<Version>,7.0\r\n<Uninstall>," + std::to_string(id) + "\r\n", 0), 0u)
      << section;
  EXPECT_NE(section.find("<FileRestored>,C:\\OS2\\DLL\\SHARED.DLL\r\n"), std::string::npos) << section;
  std::string end = "<Uninstalled>," + std::to_string(id) + "\r\n<End>\r\n";
  EXPECT_EQ(section.substr(section.size() - end.size()), end);

  // The installation is removed now: a second run finds nothing and changes nothing.
  std::string log = m.log();
  run_result again = m.uninstall();
  EXPECT_EQ(again.exit_code, 9) << again.out;
  EXPECT_NE(again.out.find("Nothing is installed"), std::string::npos);
  EXPECT_EQ(m.log(), log);
  EXPECT_EQ(m.snapshot(), before);
}

// A kill while the previous version of a file was being copied: only the copy's
// temporary is there, and the file was never replaced. It is left alone, not listed.
TEST(Uninstall, FileWhoseBackupAKillCutShortIsLeftAloneAndTheCopyGoes) {
  UninstallMachine m;
  arrange_before(m);
  Snapshot before = m.snapshot();
  m.begin_installation();
  m.record("<NewDir>,C:\\QVX");
  fs::create_directories(m.c("QVX"));
  m.installed_file("C:\\QVX\\README.TXT", "QVX/README.TXT", "read me\r\n");
  m.put("OS2/INSTALL/QVXSAVE/00000001.BAK~CPY", "old sha");
  m.record("<FileSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK,C:\\OS2\\DLL\\SHARED.DLL");
  m.write_log();

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(m.snapshot(), before);
  EXPECT_TRUE(kept_lines(r).empty()) << r.out;
}

TEST(Uninstall, KeepsAndListsWhatTheUserChanged) {
  UninstallMachine m;
  arrange_before(m);
  install(m);
  m.put("QVX/README.TXT", "my own notes\r\n");
  m.put("QVX/MINE.TXT", "a file of the user's\r\n");
  std::string config = m.text("CONFIG.SYS");
  config.replace(config.find("C:\\QVX\\DLL;"), 11, "C:\\QVX\\DLL;D:\\MINE;");
  m.put("CONFIG.SYS", config + "REM mine\r\n");

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(m.text("QVX/README.TXT"), "my own notes\r\n");
  EXPECT_FALSE(m.exists("QVX/SUB"));
  EXPECT_EQ(m.text("OS2/DLL/SHARED.DLL"), "old shared version");
  EXPECT_EQ(m.text("OS2/WPSOBJ.TXT"), store_before);
  // Every other change of CONFIG.SYS undone; the user's version of the changed line stays.
  EXPECT_EQ(m.text("CONFIG.SYS"),
            "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n"
            "LIBPATH=.;C:\\OS2\\DLL;C:\\QVX\\DLL;D:\\MINE;\r\n"
            "SET PATH=C:\\OS2;\r\n"
            "REM old line\r\n"
            "DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS\r\n"
            "REM mine\r\n");
  std::vector<std::string> kept = kept_lines(r);
  ASSERT_EQ(kept.size(), 4u) << r.out;
  EXPECT_EQ(kept[0], "C:\\QVX\\README.TXT: changed since the installation, kept");
  EXPECT_EQ(kept[1], "C:\\CONFIG.SYS line \"LIBPATH=.;C:\\OS2\\DLL;C:\\QVX\\DLL;\": changed since the installation, kept as it is");
  EXPECT_NE(kept[2].find("as it stood before the removal, kept in C:\\OS2\\INSTALL\\QVXSAVE\\"), std::string::npos) << kept[2];
  EXPECT_EQ(kept[3], "C:\\QVX: not empty, kept");
  // The copy of CONFIG.SYS as the removal found it is the one named.
  std::string saved = kept[2].substr(kept[2].find("C:\\OS2\\INSTALL\\QVXSAVE\\") + 23);
  EXPECT_EQ(m.text("OS2/INSTALL/QVXSAVE/" + saved), config + "REM mine\r\n");
  EXPECT_NE(m.log().find("<CFKept>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;C:\\QVX\\DLL;\r\n"), std::string::npos);
}

TEST(Uninstall, NothingInstalled) {
  struct Case {
    const char* name;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"no log", {}},
      {"aborted and removed", {"[Lumetra Quorvix]", "<Version>,7.0", "<Start>", "<FileInst>,C:\\QVX\\A.TXT", "<Removed>", "<End>"}},
      {"only an uninstallation", {"[Lumetra Quorvix]", "<Version>,7.0", "<Uninstall>,0", "<End>"}},
  };
  for (const Case& c : cases) {
    UninstallMachine m;
    m.put("QVX/A.TXT", "a");
    for (const std::string& line : c.log) m.record(line);
    if (!c.log.empty()) m.write_log();
    Snapshot before = m.snapshot();
    run_result r = m.uninstall();
    EXPECT_EQ(r.exit_code, 9) << c.name << r.out << r.err;
    EXPECT_NE(r.out.find("Nothing is installed"), std::string::npos) << c.name;
    EXPECT_EQ(m.snapshot(), before) << c.name;
    EXPECT_EQ(m.exists("OS2/INSTALL/KPINST.LOG"), !c.log.empty()) << c.name;
  }
}

TEST(Uninstall, TheNewestOfTwoInstallationsIsRemoved) {
  UninstallMachine m;
  m.begin_installation("6.0");
  m.record("<NewDir>,C:\\OLD");
  fs::create_directories(m.c("OLD"));
  m.installed_file("C:\\OLD\\A.TXT", "OLD/A.TXT", "first");
  m.record("<End>");
  long newest = m.begin_installation("7.0");
  m.installed_file("C:\\NEW\\B.TXT", "NEW/B.TXT", "second");
  m.record("<End>");
  m.write_log();

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(m.exists("NEW/B.TXT"));
  EXPECT_EQ(m.text("OLD/A.TXT"), "first");
  EXPECT_NE(m.log().find("<Uninstall>," + std::to_string(newest) + "\r\n"), std::string::npos);
  // The next run takes the older one.
  run_result older = m.uninstall();
  EXPECT_EQ(older.exit_code, 0) << older.out;
  EXPECT_FALSE(m.exists("OLD"));
  EXPECT_NE(older.out.find("Lumetra Quorvix 6.0 has been removed."), std::string::npos) << older.out;
}

// An installation that created C:\QVX and these files in it, in this order.
void install_in_product_directory(UninstallMachine& m, const std::vector<std::pair<std::string, std::string>>& files) {
  m.begin_installation();
  m.record("<NewDir>,C:\\QVX");
  for (const auto& [name, contents] : files) m.installed_file("C:\\QVX\\" + name, "QVX/" + name, contents);
  m.record("<End>");
  m.write_log();
}

TEST(Uninstall, TheCopyInTheProductDirectoryRemovesItselfLast) {
  UninstallMachine m;
  install_in_product_directory(m, {{"QVXUNINS.EXE", read_text(QVXINST_PATH)}, {"README.TXT", "read me"}});
  fs::permissions(m.c("QVX/QVXUNINS.EXE"), fs::perms::owner_all);  // the host's start needs the bit

  run_result r = m.run(m.c("QVX/QVXUNINS.EXE"), {"/S"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(m.exists("QVX"));
  std::string log = m.log();
  EXPECT_LT(log.find("<FileGone>,C:\\QVX\\README.TXT"), log.find("<FileGone>,C:\\QVX\\QVXUNINS.EXE"));
  EXPECT_LT(log.find("<FileGone>,C:\\QVX\\QVXUNINS.EXE"), log.find("<DirGone>,C:\\QVX"));
}

TEST(Uninstall, AnInstallationKilledWhileUnpackingIsRemovedWithItsTemporary) {
  UninstallMachine m;
  Snapshot before = m.snapshot();
  m.begin_installation();
  m.record("<NewDir>,C:\\QVX");
  m.installed_file("C:\\QVX\\A.TXT", "QVX/A.TXT", "complete");
  m.record("<FileInst>,C:\\QVX\\CUT.DAT");  // killed while its data was written
  m.put("QVX/CUT.DAT~QVX", "half of it");
  m.write_log();

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(kept_lines(r).empty()) << r.out;
  EXPECT_EQ(m.snapshot(), before);
}

TEST(Uninstall, ALoadedModuleIsReleasedAndRemoved) {
  UninstallMachine m("[modules]\nloaded = C:\\QVX\\QVXPMI.DLL\n");
  install_in_product_directory(m, {{"QVXPMI.DLL", "driver module"}});

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(m.exists("QVX"));
  // The module runs on from memory until the next start.
  EXPECT_NE(r.out.find("Restart the computer"), std::string::npos) << r.out;
}

}  // namespace

namespace {

using namespace uninstalltest;

// The pages: what will be removed, the progress, the result with the restart offer.
TEST(UninstallPages, RemoveThroughThePagesOrCancel) {
  UninstallMachine m;
  arrange_before(m);
  Snapshot before = m.snapshot();
  install(m);
  Snapshot installed = m.snapshot();

  run_result cancelled = m.uninstall({"/U"}, "400 press 258\n");
  EXPECT_EQ(cancelled.exit_code, 0) << cancelled.err;
  EXPECT_EQ(cancelled.dialogs(), (std::vector<std::string>{"400 Lumetra Quorvix Setup"}));
  EXPECT_EQ(m.snapshot(), installed);
  EXPECT_EQ(m.log(), m.written_log());

  run_result r = m.uninstall({"/U"}, "400 press 371\n402 check 368\n402 press 371\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.dialogs(), (std::vector<std::string>{"400 Lumetra Quorvix Setup", "401 Lumetra Quorvix Setup",
                                                    "402 Lumetra Quorvix Setup"}));
  EXPECT_EQ(m.snapshot(), before);
  EXPECT_TRUE(r.message_boxes().empty()) << r.err;
}

}  // namespace
