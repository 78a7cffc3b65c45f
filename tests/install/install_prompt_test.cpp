// The overwrite prompt in whole installations: an existing file one DOS time step newer
// than the archived one is asked about, an equal one is not; Yes, No, All (for every
// later package too) and Cancel; No inside a solid package keeps the later entries
// decoding. The answers come from the headless user script.
#include "install_fixture.h"

using namespace enginetest;

namespace {

// The archived stamp for every entry; the next line is two seconds later, DOS time's step, so the
// smallest difference that makes an existing file count as newer.
const std::uint32_t stamp = dos_stamp(2024, 3, 1, 8, 0, 0);
const std::uint32_t one_step_newer = dos_stamp(2024, 3, 1, 8, 0, 2);

class InstallPrompt : public InstallRun {
 protected:
  // Gives an existing file the text "old contents" and sets both its access and write times to the
  // host equivalent of the given DOS stamp, so the installer's newer-than comparison sees exactly
  // that stamp.
  void existing(const fs::path& file, std::uint32_t dos) {
    write_file(file, "old contents");
    struct timespec times[2] = {{host_time(dos), 0}, {host_time(dos), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  // Writes the answer script into the work directory and points OS2_PM_SCRIPT at it, so each
  // prompt in the child takes the next script line instead of waiting for a user.
  ChildResult run_with_script(const std::string& script) {
    write_file(box.work / "user.script", script);
    return run({{"OS2_PM_SCRIPT", (box.work / "user.script").string()}, {"QVX_ENGINE_ACTIVATE", "0"}});
  }
};

TEST_F(InstallPrompt, NewerFilesAreAskedAboutAndAllCoversLaterPackages) {
  provision();
  const std::string a = sample_text(11, 3000), b = sample_text(12, 3000), cc = sample_text(13, 3000),
                    dd = sample_text(14, 3000), e = sample_text(15, 3000), f = sample_text(16, 3000);
  // Two packages: the first, passed false, holds the four OW entries; the second, passed true, is
  // the solid one, so the All answer given in the first must carry over into a separately built
  // package.
  build(product_fields(), {package({file_entry("OW\\A.DAT", a, stamp), file_entry("OW\\B.DAT", b, stamp),
                                    file_entry("OW\\C.DAT", cc, stamp), file_entry("OW\\D.DAT", dd, stamp)},
                                   false),
                           package({file_entry("USERDIR\\E.DAT", e, stamp), file_entry("USERDIR\\F.DAT", f, stamp)},
                                   true)});
  existing(c("OW/A.DAT"), stamp);           // equal: replaced without a question
  existing(c("OW/B.DAT"), one_step_newer);  // Yes
  existing(c("OW/C.DAT"), one_step_newer);  // No
  existing(c("OW/D.DAT"), one_step_newer);  // All
  existing(d("PRODUCTS/QVX/E.DAT"), one_step_newer);  // covered by All
  // Three lines for the three prompts, consumed in order: B, then C, then D; A is never asked and
  // E is covered by All, so a fourth line would go unused.
  ChildResult r = run_with_script("269 press 265\n269 press 266\n269 press 268\n");

  // Six entries give six progress steps, with the kept C.DAT counted although nothing was written
  // for it.
  EXPECT_EQ(outcome(r), "progress=6 state=3 failure=0") << r.err;
  EXPECT_EQ(prompts(r), 3) << r.err;
  EXPECT_EQ(read_file(c("OW/A.DAT")), a);
  EXPECT_EQ(read_file(c("OW/B.DAT")), b);
  EXPECT_EQ(read_file(c("OW/C.DAT")), "old contents");
  EXPECT_EQ(read_file(c("OW/D.DAT")), dd);
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/E.DAT")), e);
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/F.DAT")), f);
  // Drops the checksum, backup and directory records so that only the installed-file order is
  // compared; C.DAT must be absent, and the size check keeps resize from padding a short log with
  // empty lines.
  lines section = without_tags(log(), {"<FileSum>", "<FileSaved>", "<NewDir>"});
  section.resize(section.size() > 13 ? 13 : section.size());
  EXPECT_EQ(section, (lines{"[Lumetra Quorvix]", "<Version>,7.0", "<Start>", "<Section>,0", "<FileInst>,C:\\OW\\A.DAT",
                            "<FileInst>,C:\\OW\\B.DAT", "<FileInst>,C:\\OW\\D.DAT",
                            "<FileInst>,D:\\PRODUCTS\\QVX\\E.DAT", "<FileInst>,D:\\PRODUCTS\\QVX\\F.DAT",
                            "<FileInst>,D:\\PRODUCTS\\QVX\\QVXUNINS.EXE", "<FileInst>,C:\\CONFIG.QVX",
                            "<WPSNew>,<QVX_FOLDER>",
                            "<WPSFolderAdd>,Lumetra Quorvix,,<WP_DESKTOP>,<QVX_FOLDER>,OPEN=NO;"}));
}

TEST_F(InstallPrompt, NoInASolidPackageKeepsDecodingAndCancelEndsTheInstallation) {
  provision();
  // F repeats E's text before its own, so in the solid package F's data can depend on E's, and F
  // comes out right only if E was still decoded when E itself was skipped.
  const std::string e = sample_text(21, 20000), f = sample_text(21, 20000) + sample_text(22, 5000),
                    g = sample_text(23, 4000), h = sample_text(24, 4000);
  build(product_fields(), {package({file_entry("readme.txt", "read me", stamp)}, false),
                           package({file_entry("USERDIR\\E.DAT", e, stamp), file_entry("USERDIR\\F.DAT", f, stamp),
                                    file_entry("USERDIR\\G.DAT", g, stamp), file_entry("USERDIR\\H.DAT", h, stamp)},
                                   true)});
  existing(d("PRODUCTS/QVX/E.DAT"), one_step_newer);  // No
  existing(d("PRODUCTS/QVX/G.DAT"), one_step_newer);  // Cancel
  // One line each for the E and G prompts; the second ends the run, so H gets no prompt.
  ChildResult r = run_with_script("269 press 266\n269 press 267\n");

  // Progress counts readme, E, F and G: four of the five entries.
  EXPECT_EQ(outcome(r), "progress=4 state=2 failure=2") << r.err;  // H is never reached
  EXPECT_EQ(prompts(r), 2) << r.err;
  EXPECT_EQ(times_shown(r, "User aborted installation!"), 1) << r.err;
  // No CRC error shows that skipping E left the solid stream in step for F.
  EXPECT_EQ(times_shown(r, "CRC check error!"), 0) << r.err;
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/E.DAT")), "old contents");
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/F.DAT")), f);  // decoded after the skipped entry
  EXPECT_EQ(read_file(d("PRODUCTS/QVX/G.DAT")), "old contents");
  EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/H.DAT")));
  // Only readme and F were written, so these are the sole installed-file records in the stopped
  // section.
  EXPECT_EQ(without_tags(log(), {"<FileSum>"}),
            stopped_section({"<FileInst>,C:\\readme.txt", "<FileInst>,D:\\PRODUCTS\\QVX\\F.DAT"}));
  // The run stopped before any configuration change, so CONFIG.SYS keeps its original text.
  EXPECT_EQ(read_file(c("CONFIG.SYS")), config_before);
}

}  // namespace
