// The build manifest: what it accepts and the installer limits it enforces.
#include <gtest/gtest.h>

#include "tools/qvxpack/manifest.h"

namespace {

using namespace qvxpack;

// Shared header. Its drive_root "C:\" is 3 characters, the most the long_drive_root case allows.
const std::string header =
    "[header]\nproduct = Lumetra Quorvix\nversion = 7.0\ntitle = Quorvix Setup\n"
    "drive_root = C:\\\n";
// Package 0 uses "files" (no directories) and is not solid, which the refusal cases require of it.
const std::string package0 = "[package]\nname = Wizard Files\nfiles = wizard\n";

TEST(Manifest, ReadsFieldsPackagesAndSources) {
  manifest m;
  std::string error;
  // A "+" line continues the previous value. The "+" and the blanks after it are dropped and the
  // pieces are joined with no separator, as fields[10] shows.
  std::string text = "# comment\n" + header +
                     "config_add = DEVICE=%BOOTDRIVE%:\\OS2\\QVX.SYS,\n"
                     "  + RUN=%BOOTDRIVE%:\\OS2\\QVXD.EXE\n"
                     "picture_width = 120\n" +
                     package0 +
                     "[package]\nname = Main Files\nsolid = yes\nlevel = 5\n"
                     "tree = main/user => USERDIR/\nfiles = /abs/os2 => OS2\\DLL\n";
  ASSERT_TRUE(parse_manifest(text, "/base", m, error)) << error;
  std::vector<std::string> fields = header_fields(m);
  // 16 fields means 14 fixed fields plus one name per package, as the eighteen-package test also
  // counts.
  ASSERT_EQ(fields.size(), 16u);
  EXPECT_EQ(fields[0], "Lumetra Quorvix");
  EXPECT_EQ(fields[3], "C:\\");
  EXPECT_EQ(fields[4], "");
  EXPECT_EQ(fields[10], "DEVICE=%BOOTDRIVE%:\\OS2\\QVX.SYS,RUN=%BOOTDRIVE%:\\OS2\\QVXD.EXE");
  EXPECT_EQ(fields[11], "120");
  // The text gives no picture height, so this value comes from the parser, not the text.
  EXPECT_EQ(fields[12], "275");
  EXPECT_EQ(fields[13], "2");
  EXPECT_EQ(fields[14], "Wizard Files");
  EXPECT_EQ(fields[15], "Main Files");
  ASSERT_EQ(m.packages.size(), 2u);
  EXPECT_FALSE(m.packages[0].solid);
  EXPECT_EQ(m.packages[0].level, default_level);
  // Relative sources are joined to the base directory. Absolute ones such as "/abs/os2" are kept
  // as given.
  EXPECT_EQ(m.packages[0].sources[0].host_dir, "/base/wizard");
  EXPECT_FALSE(m.packages[0].sources[0].directories);
  const manifest_package& main = m.packages[1];
  EXPECT_TRUE(main.solid);
  EXPECT_EQ(main.level, 5);
  ASSERT_EQ(main.sources.size(), 2u);
  EXPECT_EQ(main.sources[0].host_dir, "/base/main/user");
  // The text after "=>" becomes the prefix, with the trailing "/" of "USERDIR/" removed. "tree"
  // sets directories, while "files" leaves it false.
  EXPECT_EQ(main.sources[0].prefix, "USERDIR");
  EXPECT_TRUE(main.sources[0].directories);
  EXPECT_EQ(main.sources[1].host_dir, "/abs/os2");
  EXPECT_EQ(main.sources[1].prefix, "OS2\\DLL");
}

struct refusal_case {
  const char* name;
  std::string text;
  const char* expected;  // part of the message
};

// Builds count packages in total: package0 plus count - 1 more, each with a tree source so it is
// otherwise valid.
std::string packages(int count) {
  std::string text = package0;
  for (int i = 1; i < count; ++i) text += "[package]\nname = P" + std::to_string(i) + "\ntree = p\n";
  return text;
}

TEST(Manifest, RefusesWhatTheInstallerCannotRead) {
  // Each case breaks one rule and checks one part of the error message. The rules: no '-' or '~'
  // in fields or names; package 0 not solid; at most 18 packages; drive_root at most 3 characters;
  // level in range (9 is refused); no duplicate or unknown keys; prefixes relative and free of
  // ".."; no continuation before a value.
  const refusal_case cases[] = {
      {"dash_in_field", header + "config_add = SET X=A-B\n" + package0, "'-' or '~'"},
      {"tilde_in_field", header + "wps_folders = a~b\n" + package0, "'-' or '~'"},
      {"dash_in_package_name", header + "[package]\nname = Main-Files\ntree = x\n", "'-' or '~'"},
      {"solid_package_0", header + "[package]\nname = W\nsolid = yes\ntree = x\n", "package 0"},
      {"nineteen_packages", header + packages(19), "at most 18"},
      {"no_packages", header, "no [package]"},
      {"no_source", header + "[package]\nname = W\n", "no tree or files"},
      {"long_drive_root", "[header]\nproduct = P\ntitle = T\ndrive_root = C:\\X\n" + package0, "3 characters"},
      {"picture_not_number", header + "picture_width = wide\n" + package0, "number"},
      {"level_out_of_range", header + "[package]\nname = W\nlevel = 9\ntree = x\n", "level"},
      {"unknown_key", header + "colour = blue\n" + package0, "unknown header key"},
      {"unknown_section", "[headers]\n", "unknown section"},
      {"duplicate_key", header + "product = Again\n" + package0, "twice"},
      {"no_title", "[header]\nproduct = P\n" + package0, "title"},
      {"absolute_prefix", header + "[package]\nname = W\ntree = x => \\OS2\n", "relative"},
      {"dotdot_prefix", header + "[package]\nname = W\ntree = x => OS2\\..\\..\n", ".."},
      {"dangling_continuation", "+ more\n", "continues"},
  };
  for (const refusal_case& c : cases) {
    // Names the failing case in the report, since the loop reuses one assertion site.
    SCOPED_TRACE(c.name);
    manifest m;
    std::string error;
    EXPECT_FALSE(parse_manifest(c.text, "/base", m, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// Eighteen is the largest count accepted, giving 14 + 18 header fields.
TEST(Manifest, EighteenPackagesAreAccepted) {
  manifest m;
  std::string error;
  EXPECT_TRUE(parse_manifest(header + packages(18), "/base", m, error)) << error;
  EXPECT_EQ(header_fields(m).size(), 14u + 18u);
}

}  // namespace
