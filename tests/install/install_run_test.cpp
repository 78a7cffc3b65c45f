// Whole installations on fresh machines, driven through install_thread in a child
// process: payloads built with the archive writer, then the install log, the files with
// their stamps and attributes, CONFIG.SYS and its backup, the Workplace Shell store and
// the setup session's effect, checked against what the installer must produce.
#include "install_fixture.h"

using namespace enginetest;

namespace {

TEST_F(InstallRun, TwoPackagesInstallWithLogStampsConfigSysWpsAndSetupSession) {
  provision();
  ProductFiles f;
  // Fills f with the contents of the product files, which the log checksums and file checks below
  // compare against.
  build(product_fields(), product_packages(f));
  ChildResult r = run();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(outcome(r), "progress=6 state=3 failure=0");  // one progress message per entry

  // Every created directory is logged as NewDir, parent first, before the files inside it, and
  // each FileInst is followed at once by the FileSum of the same file; the first package's C:
  // files come before the USERDIR files of the second package.
  lines expected = {
                       "[Lumetra Quorvix]",
                       "<Version>,7.0",
                       "<Start>",
                       "<Section>,0",
                       "<NewDir>,C:\\QVXDATA",
                       "<NewDir>,C:\\QVXDATA\\MODES",
                       "<FileInst>,C:\\QVXDATA\\MODES\\GRAPHICS.QVD",
                       file_sum_record(f.graphics, "C:\\QVXDATA\\MODES\\GRAPHICS.QVD"),
                       "<FileInst>,C:\\readme.txt",
                       file_sum_record(f.readme, "C:\\readme.txt"),
                       "<NewDir>,D:\\PRODUCTS",
                       "<NewDir>,D:\\PRODUCTS\\QVX",
                       "<NewDir>,D:\\PRODUCTS\\QVX\\disk",
                       "<FileInst>,D:\\PRODUCTS\\QVX\\disk\\setup.cmd",
                       file_sum_record(setup_cmd, "D:\\PRODUCTS\\QVX\\disk\\setup.cmd"),
                       "<FileInst>,D:\\PRODUCTS\\QVX\\QVXPMI.DLL",
                       file_sum_record(f.dll, "D:\\PRODUCTS\\QVX\\QVXPMI.DLL"),
                       "<NewDir>,D:\\PRODUCTS\\QVX\\empty",
                       "<NewDir>,D:\\PRODUCTS\\QVX\\docs",
                       "<FileInst>,D:\\PRODUCTS\\QVX\\docs\\guide.txt",
                       file_sum_record(f.guide, "D:\\PRODUCTS\\QVX\\docs\\guide.txt"),
                       "<FileInst>,D:\\PRODUCTS\\QVX\\QVXUNINS.EXE",
                       file_sum_record(stand_in_image, "D:\\PRODUCTS\\QVX\\QVXUNINS.EXE"),
                   };
  // The fixture's directory records come between the uninstaller copy and the CONFIG.QVX copy.
  expected.insert(expected.end(), configuration_dirs.begin(), configuration_dirs.end());
  // After the files: the CONFIG.QVX copy, the desktop objects (each WPSNew naming the id that its
  // Add record then uses), then the CONFIG.SYS backup and its line edits. Each edit logs its index
  // before both the removal and the addition, working from index 2 down to 0, so the lines stay in
  // their places.
  expected.insert(expected.end(), {
                       "<FileInst>,C:\\CONFIG.QVX",
                       file_sum_record(config_before, "C:\\CONFIG.QVX"),
                       "<WPSNew>,<QVX_FOLDER>",
                       "<WPSFolderAdd>,Lumetra Quorvix,,<WP_DESKTOP>,<QVX_FOLDER>,OPEN=NO;",
                       "<WPSNew>,<QVX_SETUP>",
                       "<WPSProgramAdd>,Setup,D:\\PRODUCTS\\QVX\\disk\\setup.cmd,,<QVX_FOLDER>,<QVX_SETUP>,",
                       "<WPSNew>,<QVX_GUIDE>",
                       "<WPSShadowAdd>,Guide,D:\\PRODUCTS\\QVX\\docs\\guide.txt,<QVX_FOLDER>,<QVX_GUIDE>",
                       "<WPSNew>,<QVX_WEB>",
                       "<WPSObjectAdd>,Lumetra Web,WPUrl,<QVX_FOLDER>,<QVX_WEB>,URL=http://lumetra.invalid/;",
                       "<WPSNew>,<QVX_UNINSTALL>",
                       "<WPSProgramAdd>,Uninstall Lumetra Quorvix,D:\\PRODUCTS\\QVX\\QVXUNINS.EXE,,<QVX_FOLDER>,<QVX_UNINSTALL>,",
                       "<NewDir>,C:\\OS2\\INSTALL\\QVXSAVE",
                       "<CFSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.000,C:\\CONFIG.SYS",
                       "<CFIndex>,2",
                       "<CFRemLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\BOOT\\qvx.sys",
                       "<CFIndex>,2",
                       "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\BOOT\\QVX.SYS",
                       "<CFIndex>,1",
                       "<CFRemLine>,C:\\CONFIG.SYS,SET QVX_HOME=C:\\OLD",
                       "<CFIndex>,1",
                       "<CFAddLine>,C:\\CONFIG.SYS,SET QVX_HOME=D:\\PRODUCTS\\QVX",
                       "<CFIndex>,0",
                       "<CFRemLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;",
                       "<CFIndex>,0",
                       "<CFAddLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;D:\\PRODUCTS\\QVX\\DLL;",
                       "<CFDone>,C:\\CONFIG.SYS",
                       "<End>",
                   });
  // Compared as whole lines in order, so any extra, missing or reordered record fails.
  EXPECT_EQ(log(), expected);

  // Contents, and the archived stamp as write and access time (setup.cmd has been
  // read since, by its session); archived attributes (read-only on readme.txt) are not
  // applied.
  struct Expect {
    // The installed file, its expected contents and the archived DOS stamp it must carry.
    fs::path file;
    std::string data;
    std::uint32_t stamp;
    // True for a file read after installation, whose access time no longer equals the stamp.
    bool read_since;
  } files[] = {{c("QVXDATA/MODES/GRAPHICS.QVD"), f.graphics, stamp_a, false},
               {c("readme.txt"), f.readme, stamp_b, false},
               {d("PRODUCTS/QVX/disk/setup.cmd"), setup_cmd, stamp_b, true},
               {d("PRODUCTS/QVX/QVXPMI.DLL"), f.dll, stamp_c, false},
               {d("PRODUCTS/QVX/docs/guide.txt"), f.guide, stamp_a, false}};
  // Each file must have its stamp as write time, as access time unless read since, an
  // owner-writable mode (so an archived read-only attribute was not applied), and its archived
  // contents.
  for (const Expect& e : files) {
    SCOPED_TRACE(e.file.string());
    struct stat st;
    ASSERT_EQ(::stat(e.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, host_time(e.stamp));
    if (!e.read_since) {
      EXPECT_EQ(st.st_atime, host_time(e.stamp));
    }
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(read_file(e.file), e.data);
  }
  // A directory entry with no files under it is still created.
  EXPECT_TRUE(fs::is_directory(d("PRODUCTS/QVX/empty")));
  // The uninstaller: the program image without the payload.
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/QVXUNINS.EXE")), stand_in_image);

  // Each of the three lines was replaced where it stood, with CR LF endings; the DEVICE line now
  // has the upper-case driver name.
  EXPECT_EQ(read_file(c("CONFIG.SYS")),
            "LIBPATH=.;C:\\OS2\\DLL;D:\\PRODUCTS\\QVX\\DLL;\r\nSET QVX_HOME=D:\\PRODUCTS\\QVX\r\n"
            "DEVICE=C:\\OS2\\BOOT\\QVX.SYS\r\n");
  // CONFIG.QVX holds the text CONFIG.SYS had before the edits.
  EXPECT_EQ(read_file(c("CONFIG.QVX")), config_before);

  // The setup command file ran in the disk directory with its argument, invisibly.
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/disk/setup-ran.txt")), "mode=qvx \n");
  // The phrase must appear in neither of the child's output streams; this is what shows that the
  // session ran invisibly.
  EXPECT_EQ(r.out.find("activating the driver"), std::string::npos);
  EXPECT_EQ(r.err.find("activating the driver"), std::string::npos);

  // Each object is looked for as a whole block of key = value lines anywhere in the store, so the
  // order of the blocks does not matter.
  std::string store = read_file(c("OS2/WPSOBJ.TXT"));
  for (const char* line : {"class = WPFolder\ntitle = Lumetra Quorvix\nlocation = <WP_DESKTOP>\n"
                           "objectid = <QVX_FOLDER>\nsetup = ;OBJECTID=<QVX_FOLDER>;OPEN=NO;\n",
                           "class = WPProgram\ntitle = Setup\nlocation = <QVX_FOLDER>\nobjectid = <QVX_SETUP>\n"
                           "setup = EXENAME=D:\\PRODUCTS\\QVX\\disk\\setup.cmd;OBJECTID=<QVX_SETUP>\n",
                           "class = WPShadow\ntitle = Guide\nlocation = <QVX_FOLDER>\nobjectid = <QVX_GUIDE>\n"
                           "setup = SHADOWID=D:\\PRODUCTS\\QVX\\docs\\guide.txt;OBJECTID=<QVX_GUIDE>;\n",
                           "class = WPUrl\ntitle = Lumetra Web\nlocation = <QVX_FOLDER>\nobjectid = <QVX_WEB>\n"
                           "setup = OBJECTID=<QVX_WEB>;URL=http://lumetra.invalid/;\n",
                           "class = WPProgram\ntitle = Uninstall Lumetra Quorvix\nlocation = <QVX_FOLDER>\n"
                           "objectid = <QVX_UNINSTALL>\n"
                           "setup = EXENAME=D:\\PRODUCTS\\QVX\\QVXUNINS.EXE;OBJECTID=<QVX_UNINSTALL>\n"})
    EXPECT_NE(store.find(line), std::string::npos) << line << "\nin:\n" << store;
  // A clean run shows no message box.
  EXPECT_TRUE(message_boxes(r).empty()) << r.err;
}

}  // namespace
