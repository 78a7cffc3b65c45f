// Installations that do not go straight: the user's abort and the removal of this run's
// files, a corrupt entry, a drive that runs full, replacement of read-only files and
// loaded modules, and a setup session that cannot start.
#include "install_fixture.h"

using namespace enginetest;

namespace {

// The head of the section that starts at byte `id` of the log.
lines section_start(size_t id = 0) {
  return {"[Lumetra Quorvix]", "<Version>,7.0", "<Start>", "<Section>," + std::to_string(id)};
}

lines last_section(const lines& log) {
  size_t start = 0;
  for (size_t i = 0; i < log.size(); i++)
    if (log[i] == "[Lumetra Quorvix]") start = i;
  return lines(log.begin() + (long)start, log.end());
}

lines join(lines a, const lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(InstallRun, AbortStopsBeforeTheNextFileAndRemovalDeletesOnlyThisRunsFiles) {
  provision();
  ProductFiles f;
  build(product_fields(), product_packages(f));
  // A completed first run of package 0.
  ASSERT_EQ(outcome(run({{"QVX_ENGINE_SELECT", "0"}})), "progress=2 state=3 failure=0");
  std::string config_after_first = read_file(c("CONFIG.SYS"));
  std::string store_after_first = read_file(c("OS2/WPSOBJ.TXT"));
  size_t second_section = read_file(c("OS2/INSTALL/KPINST.LOG")).size();

  // The second run is aborted while its second file is announced; that file is
  // still written, the third is not.
  ChildResult r = run({{"QVX_ENGINE_SELECT", "1"}, {"QVX_ENGINE_ABORT_AT", "2"}, {"QVX_ENGINE_REMOVE", "yes"}});
  EXPECT_EQ(outcome(r), "progress=4 state=2 failure=0");  // 2 files, then 2 removals
  EXPECT_EQ(times_shown(r, "User aborted installation!"), 1) << r.err;
  // The product directory holds the first run's uninstaller already.
  EXPECT_EQ(last_section(without_tags(log(), {"<FileSum>"})), join(section_start(second_section), {"<NewDir>,D:\\PRODUCTS\\QVX\\disk",
                                                      "<FileInst>,D:\\PRODUCTS\\QVX\\disk\\setup.cmd",
                                                      "<FileInst>,D:\\PRODUCTS\\QVX\\QVXPMI.DLL", "<Removed>",
                                                      "<End>"}));
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/disk/setup.cmd")));
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/QVXPMI.DLL")));
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/empty")));
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/disk")));  // a directory this run made goes when empty
  // The first run's files, CONFIG.SYS and objects are untouched; no session ran.
  EXPECT_EQ(read_file(c("QVXDATA/MODES/GRAPHICS.QVD")), f.graphics);
  EXPECT_EQ(read_file(c("readme.txt")), f.readme);
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/QVXUNINS.EXE")), stand_in_image);
  EXPECT_EQ(read_file(c("CONFIG.SYS")), config_after_first);
  EXPECT_EQ(read_file(c("CONFIG.QVX")), config_before);  // the first installation's backup is kept
  EXPECT_EQ(read_file(c("OS2/WPSOBJ.TXT")), store_after_first);
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/disk/setup-ran.txt")));
}

TEST_F(InstallRun, AbortWithoutRemovalKeepsTheFilesAndLaterPackagesStopAtOnce) {
  provision();
  ProductFiles f;
  build(product_fields(), product_packages(f));
  ChildResult r = run({{"QVX_ENGINE_ABORT_AT", "1"}, {"QVX_ENGINE_REMOVE", "no"}});
  EXPECT_EQ(outcome(r), "progress=1 state=2 failure=0");
  EXPECT_EQ(without_tags(log(), {"<FileSum>"}), stopped_section({"<NewDir>,C:\\QVXDATA", "<NewDir>,C:\\QVXDATA\\MODES",
                                                                 "<FileInst>,C:\\QVXDATA\\MODES\\GRAPHICS.QVD"}));
  EXPECT_EQ(read_file(c("QVXDATA/MODES/GRAPHICS.QVD")), f.graphics);
  EXPECT_FALSE(fs::exists(c("readme.txt")));
  EXPECT_FALSE(fs::exists(d("PRODUCTS")));
  EXPECT_EQ(read_file(c("CONFIG.SYS")), config_before);
}

TEST_F(InstallRun, CorruptEntryShowsCrcErrorKeepsTheFileAndStopsTheWalk) {
  provision();
  const std::string first = sample_text(5, 5000), second = sample_text(7, 6000), third = sample_text(6, 4000);
  qvxpack::payload_package p0 = package({file_entry("A\\ONE.DAT", first, stamp_a),
                                         file_entry("A\\TWO.DAT", second, stamp_b),
                                         file_entry("A\\THREE.DAT", third, stamp_c)},
                                        false);
  // Damage a byte in the middle of the second entry's data area: its header stays valid.
  auto u16 = [&](size_t at) { return (size_t)(p0.archive[at] | p0.archive[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t second_header = 4 + u16(2);
  second_header += 4 + u16(second_header + 2) + u32(second_header + 7);  // header, data
  size_t data = second_header + 4 + u16(second_header + 2);
  ASSERT_LT(data + u32(second_header + 7), p0.archive.size());
  p0.archive[data + u32(second_header + 7) / 2] ^= 0x55;
  ProductFiles f;
  build(product_fields(), {p0, product_packages(f)[1]});

  ChildResult r = run();
  EXPECT_EQ(outcome(r), "progress=2 state=2 failure=1");
  EXPECT_EQ(times_shown(r, "CRC check error!"), 1) << r.err;
  EXPECT_EQ(times_shown(r, "Error unpacking files, Installer may be corrupt!"), 1) << r.err;
  EXPECT_EQ(without_tags(log(), {"<FileSum>"}),
            stopped_section({"<NewDir>,C:\\A", "<FileInst>,C:\\A\\ONE.DAT", "<FileInst>,C:\\A\\TWO.DAT"}));
  struct stat st;  // the file stays, with its stamp
  ASSERT_EQ(::stat(c("A/TWO.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, host_time(stamp_b));
  EXPECT_EQ(read_file(c("A/ONE.DAT")), first);
  EXPECT_FALSE(fs::exists(c("A/THREE.DAT")));
  EXPECT_FALSE(fs::exists(d("PRODUCTS")));
  EXPECT_EQ(read_file(c("CONFIG.SYS")), config_before);
}

TEST_F(InstallRun, FullDriveGivesWriteErrorDeletesTheFileAndStops) {
  provision("D = 1");
  const std::string big = sample_text(8, 3 * 1024 * 1024);
  build(product_fields(),
        {package({file_entry("readme.txt", "read me", stamp_a)}, false),
         package({file_entry("USERDIR\\small.txt", "small", stamp_a), file_entry("USERDIR\\BIG.DAT", big, stamp_b),
                  file_entry("USERDIR\\after.txt", "after", stamp_c)},
                 true)});
  ChildResult r = run();
  EXPECT_EQ(outcome(r), "progress=3 state=2 failure=3");
  // One message that names the file and the full drive; nothing about a damaged installer.
  EXPECT_EQ(times_shown(r, "Could not write file \"D:\\PRODUCTS\\QVX\\BIG.DAT\": drive D: is full. Installation aborted!"), 1)
      << r.err;
  EXPECT_EQ(times_shown(r, "CRC check error!"), 0) << r.err;
  EXPECT_EQ(times_shown(r, "Error unpacking files, Installer may be corrupt!"), 0) << r.err;
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/BIG.DAT~QVX")));
  // The failed file keeps its log line (it was announced before its data) but is gone.
  EXPECT_EQ(without_tags(log(), {"<FileSum>"}),
            stopped_section({"<FileInst>,C:\\readme.txt", "<NewDir>,D:\\PRODUCTS", "<NewDir>,D:\\PRODUCTS\\QVX",
                             "<FileInst>,D:\\PRODUCTS\\QVX\\small.txt", "<FileInst>,D:\\PRODUCTS\\QVX\\BIG.DAT"}));
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/small.txt")), "small");
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/BIG.DAT")));
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/after.txt")));
}

TEST_F(InstallRun, ReadOnlyFilesAndLoadedModulesAreReplacedWithoutAQuestion) {
  provision("", "[modules]\nloaded = D:\\PRODUCTS\\QVX\\QVXPMI.DLL\n");
  ProductFiles f;
  build(product_fields(), product_packages(f));
  // An older read-only readme, a loaded driver module, and a file with the archived
  // stamp exactly: none of them asks.
  struct Old {
    fs::path file;
    std::uint32_t stamp;
    mode_t mode;
  } old_files[] = {{c("readme.txt"), dos_stamp(2001, 1, 1, 0, 0, 0), 0444},
                   {d("PRODUCTS/QVX/QVXPMI.DLL"), dos_stamp(2020, 6, 1, 12, 0, 0), 0644},
                   {c("QVXDATA/MODES/GRAPHICS.QVD"), stamp_a, 0644}};
  for (const Old& o : old_files) {
    write_file(o.file, "old contents");
    struct timespec times[2] = {{host_time(o.stamp), 0}, {host_time(o.stamp), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, o.file.c_str(), times, 0), 0);
    ASSERT_EQ(::chmod(o.file.c_str(), o.mode), 0);
  }

  ChildResult r = run({{"QVX_ENGINE_ACTIVATE", "0"}});
  EXPECT_EQ(outcome(r), "progress=6 state=3 failure=0");
  EXPECT_TRUE(message_boxes(r).empty()) << r.err;
  EXPECT_EQ(read_file(c("readme.txt")), f.readme);
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/QVXPMI.DLL")), f.dll);
  EXPECT_EQ(read_file(c("QVXDATA/MODES/GRAPHICS.QVD")), f.graphics);
  struct stat st;
  ASSERT_EQ(::stat(c("readme.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);  // normal attributes now
  EXPECT_EQ(st.st_mtime, host_time(stamp_b));
  // Without the driver activation no session runs.
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/disk/setup-ran.txt")));
}

TEST_F(InstallRun, SetupSessionThatCannotStartIsReportedAndTheInstallationCompletes) {
  provision();
  ProductFiles f;
  build(product_fields(), product_packages(f, "@echo off\r\nsetup.exe %1\r\n"));
  ChildResult r = run();
  EXPECT_EQ(outcome(r), "progress=6 state=3 failure=0");
  EXPECT_EQ(times_shown(r, "Error 11 while attempting to run SETUP.CMD! Please run \"setup qvx\" from the disk "
                           "directory manually."),
            1)
      << r.err;
  // The completion step still ran.
  EXPECT_EQ(log().back(), "<End>");
  EXPECT_NE(read_file(c("CONFIG.SYS")), config_before);
  EXPECT_TRUE(fs::exists(c("OS2/WPSOBJ.TXT")));
}

}  // namespace

namespace {

TEST_F(InstallRun, LogThatCannotBeOpenedEndsTheProcessWithCodeOneBeforeAnyChange) {
  provision();
  fs::remove_all(c("OS2/INSTALL"));
  ProductFiles f;
  build(product_fields(), product_packages(f));
  ChildResult r = run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(times_shown(r, "Log file \"C:\\OS2\\INSTALL\\KPINST.LOG\" open failed! Installation aborted!"), 1)
      << r.err;
  EXPECT_FALSE(fs::exists(c("QVXDATA")));
  EXPECT_FALSE(fs::exists(c("CONFIG.QVX")));
  EXPECT_EQ(read_file(c("CONFIG.SYS")), config_before);
}


TEST_F(InstallRun, ARunAfterARecordCutShortStartsItsSectionOnALineOfItsOwn) {
  provision();
  ProductFiles f;
  build(product_fields(), product_packages(f));
  const std::string cut = "[Lumetra Quorvix]\r\n<Version>,7.0\r\n<Start>\r\n<Section>,0\r\n<FileInst>,C:\\QVX\\A";
  qvxtest::write_text(c("OS2/INSTALL/KPINST.LOG"), cut);
  ASSERT_EQ(outcome(run({{"QVX_ENGINE_SELECT", "0"}})), "progress=2 state=3 failure=0");
  std::string text = read_file(c("OS2/INSTALL/KPINST.LOG"));
  EXPECT_EQ(text.substr(0, cut.size() + 2), cut + "\r\n");
  lines section = last_section(log());
  section.resize(4);
  EXPECT_EQ(section, section_start(cut.size() + 2));
}

}  // namespace
