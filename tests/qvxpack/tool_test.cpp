// The qvxpack program: building an installer from a manifest with the real stub, then
// listing, testing and extracting it; refusals and damaged input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/qvxpack/test_data.h"
#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/setup_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace qvxpack_test;

// Holds the outcome of one child run of the tool. code is -1 when popen fails or the child does
// not exit normally.
struct run_result {
  int code;
  std::string output;  // standard output and standard error
};

// Wraps text in single quotes so that paths with spaces or backslashes reach the tool as one shell
// argument, unchanged.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Builds one shell line from the tool path, always with --no-progress. Because of 2>&1, messages
// from either stream can be searched in output. The arguments are pasted in as given, so callers
// quote each path themselves.
run_result run(const std::string& arguments) {
  std::string command = quoted(QVXPACK_PATH) + " --no-progress " + arguments + " 2>&1";
  run_result result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  // fread returns 0 at end of stream, which ends the loop. Each chunk is appended with its exact
  // length, so NUL bytes in the output are kept.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  // pclose waits for the child and returns its wait status. A child killed by a signal gives -1,
  // never an exit code a test might expect.
  int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Missing parent directories are created first, so tests can name nested paths such as
// main/user/disk/setup.cmd directly. The file is truncated and written in binary mode.
void write_file(const fs::path& path, const bytes& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// An empty string gives an empty file, as used for empty.dat.
void write_file(const fs::path& path, const std::string& text) { write_file(path, bytes(text.begin(), text.end())); }

// A missing or unreadable file yields an empty vector rather than an exception, so a comparison
// against it simply fails.
bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Tool : public ::testing::Test {
 protected:
  // Creates a fresh directory for each test. mkdtemp replaces the XXXXXX in the buffer with a
  // unique name and creates that directory. The ASSERT ends the test before dir is used if
  // creation fails.
  void SetUp() override {
    char pattern[] = "/tmp/qvxpack-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  // Removes everything a test made: the manifests, the built installer and the extracted output.
  void TearDown() override { fs::remove_all(dir); }

  // The manifest header shared by every test; [package] sections are appended after it.
  const std::string header =
      "[header]\nproduct = Lumetra Quorvix\nversion = 7.0\ntitle = Quorvix Setup\n"
      "drive_root = C:\\\n";

  // A product: the wizard's files and a main package with USERDIR and OS2 trees.
  void make_product() {
    // Each file uses its own seed, so no two files share contents. text_bytes and binary_bytes
    // data compresses, while random_bytes data does not.
    write_file(dir / "wizard/driver.tab", "1002 0001 QVX1\n");
    write_file(dir / "wizard/license.txt", text_bytes(5000, 1));
    write_file(dir / "main/user/qvxconf.exe", binary_bytes(60000, 2));
    write_file(dir / "main/user/readme.txt", text_bytes(30000, 3));
    write_file(dir / "main/user/disk/setup.cmd", "@echo off\r\n");
    write_file(dir / "main/user/empty.dat", "");
    write_file(dir / "main/os2/dll/qvxgradd.dll", random_bytes(20000, 4));
    // Package 0 takes the two wizard files. Package 1, solid at level 5, maps main/user to USERDIR
    // and main/os2 to OS2, giving the 6 entries and the listing names checked later.
    write_file(dir / "setup.qvx", header +
                                      "[package]\nname = Wizard Files\nfiles = wizard\n"
                                      "[package]\nname = Main Files\nsolid = yes\nlevel = 5\n"
                                      "tree = main/user => USERDIR\nfiles = main/os2 => OS2\n");
  }

  // The manifest path is resolved inside dir. The real stub and the fixed output path setup() are
  // always used.
  run_result build(const std::string& manifest = "setup.qvx") {
    return run("build --stub " + quoted(QVXINST_PATH) + " --out " + quoted(setup()) + " " +
               quoted((dir / manifest).string()));
  }
  // A fixed output path, so tests can check that it is absent after a refusal.
  std::string setup() const { return (dir / "setup.exe").string(); }

  // The temporary root set in SetUp; every file a test touches lies below it.
  fs::path dir;
};

TEST_F(Tool, BuildsAnInstallerThatTestsAndExtractsToTheSameTree) {
  make_product();
  run_result built = build();
  ASSERT_EQ(built.code, 0) << built.output;

  bytes image = read_file(setup());
  bytes stub = read_file(QVXINST_PATH);
  ASSERT_GT(image.size(), stub.size());
  // The installer must begin with the stub's bytes unchanged; the payload only follows them.
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), image.begin()));
  qvxpack::setup_contents contents;
  std::string error;
  ASSERT_TRUE(qvxpack::read_setup(image, contents, error)) << error;
  // Pins the parsed header: 16 fields, with field 13 holding "2" and field 15 "Main Files" for
  // this manifest.
  ASSERT_EQ(contents.fields.size(), 16u);
  EXPECT_EQ(contents.fields[13], "2");
  EXPECT_EQ(contents.fields[15], "Main Files");
  ASSERT_EQ(contents.packages.size(), 2u);
  EXPECT_EQ(contents.packages[0].file_count, 2);
  EXPECT_EQ(contents.packages[1].file_count, 6);  // the disk directory and five files
  // The last package ends exactly at the end of the image, so no bytes trail the final archive.
  EXPECT_EQ(contents.packages[1].offset + contents.packages[1].size, long(image.size()));

  run_result listed = run("list " + quoted(setup()));
  EXPECT_EQ(listed.code, 0) << listed.output;
  // A directory entry is listed with a trailing backslash, followed directly by the newline.
  EXPECT_NE(listed.output.find("USERDIR\\disk\\\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("OS2\\dll\\qvxgradd.dll"), std::string::npos);
  EXPECT_NE(listed.output.find("package 1 (Main Files) (solid)"), std::string::npos);

  run_result tested = run("test " + quoted(setup()));
  EXPECT_EQ(tested.code, 0) << tested.output;
  // The count is 2 entries in package 0 plus 6 in package 1.
  EXPECT_NE(tested.output.find("8 entries tested, 0 failed"), std::string::npos) << tested.output;

  fs::path out = dir / "out";
  run_result extracted = run("extract " + quoted(setup()) + " -d " + quoted(out.string()));
  ASSERT_EQ(extracted.code, 0) << extracted.output;
  // Package 0 extracts to the top of -d; package 1 extracts below USERDIR and OS2.
  const std::pair<const char*, const char*> files[] = {
      {"wizard/driver.tab", "driver.tab"},
      {"wizard/license.txt", "license.txt"},
      {"main/user/qvxconf.exe", "USERDIR/qvxconf.exe"},
      {"main/user/readme.txt", "USERDIR/readme.txt"},
      {"main/user/disk/setup.cmd", "USERDIR/disk/setup.cmd"},
      {"main/user/empty.dat", "USERDIR/empty.dat"},
      {"main/os2/dll/qvxgradd.dll", "OS2/dll/qvxgradd.dll"}};
  for (const auto& [source, target] : files) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(read_file(dir / source) == read_file(out / target));
    // DOS time stamps keep even seconds.
    auto source_time = fs::last_write_time(dir / source);
    auto target_time = fs::last_write_time(out / target);
    // The absolute difference is used, so rounding either way passes. For example, a source at
    // second 3 stored as second 2 or 4 is off by one second.
    EXPECT_LE(std::chrono::abs(source_time - target_time), std::chrono::seconds(2));
  }

  // Only package 1, into a fresh directory.
  fs::path one = dir / "one";
  // -p 1 restricts extraction to package 1, so driver.tab from package 0 must not appear.
  run_result package1 = run("extract " + quoted(setup()) + " -p 1 -d " + quoted(one.string()));
  EXPECT_EQ(package1.code, 0) << package1.output;
  EXPECT_TRUE(fs::exists(one / "USERDIR/readme.txt"));
  EXPECT_FALSE(fs::exists(one / "driver.tab"));

  // A second extraction never replaces what is there.
  write_file(one / "USERDIR/readme.txt", "changed");
  run_result again = run("extract " + quoted(setup()) + " -p 1 -d " + quoted(one.string()));
  // Exit code 1 marks a run where some entries failed. The changed file keeps its 7 bytes.
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.output.find("not overwritten"), std::string::npos) << again.output;
  EXPECT_EQ(read_file(one / "USERDIR/readme.txt"), bytes({'c', 'h', 'a', 'n', 'g', 'e', 'd'}));
}

TEST_F(Tool, SourceDateEpochMakesBuildsReproducible) {
  make_product();
  // setenv in this process is inherited by the popen child.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  run_result first = build();
  bytes image = read_file(setup());
  // Removing the first image makes a second build that writes nothing read back as empty, instead
  // of passing against the old file.
  fs::remove(setup());
  run_result second = build();
  // The variable is unset before the asserts, so a failing ASSERT cannot leave it set for later
  // tests in this process.
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(first.code, 0) << first.output;
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_TRUE(image == read_file(setup()));
}

TEST_F(Tool, RefusesInputsTheInstallerCouldNotUse) {
  make_product();
  struct refusal {
    const char* name;
    std::function<void()> prepare;
    const char* expected;
  };
  // Three 200-character parts give a name of at least 200+1+200+1+204 = 606 characters, past the
  // 511 named in the expected message.
  const std::string long_part(200, 'x');
  const refusal cases[] = {
      {"header_over_limit",
       [&] {
         // 33000 characters of config_add push the header past the limit named in the expected
         // message.
         write_file(dir / "big.qvx", header + "config_add = " + std::string(33000, 'A') +
                                         "\n[package]\nname = W\nfiles = wizard\n");
       },
       "32384"},
      {"name_over_511",
       [&] {
         write_file(dir / ("deep/" + long_part + "/" + long_part + "/" + long_part + ".txt"), "x");
         write_file(dir / "big.qvx", header + "[package]\nname = W\ntree = deep\n");
       },
       "511"},
      {"names_differing_in_case",
       [&] {
         // On a case-sensitive host file system these are two distinct files whose names differ
         // only in case.
         write_file(dir / "case/README.TXT", "a");
         write_file(dir / "case/readme.txt", "b");
         write_file(dir / "big.qvx", header + "[package]\nname = W\nfiles = case\n");
       },
       "ignore case"},
      {"character_os2_cannot_hold",
       [&] {
         // The '?' makes this name one the expected OS/2 file name message rejects.
         write_file(dir / "odd/what?.txt", "a");
         write_file(dir / "big.qvx", header + "[package]\nname = W\nfiles = odd\n");
       },
       "OS/2 file name"},
      {"missing_directory",
       [&] { write_file(dir / "big.qvx", header + "[package]\nname = W\nfiles = nowhere\n"); },
       "not a directory"},
      {"solid_package_0",
       [&] { write_file(dir / "big.qvx", header + "[package]\nname = W\nsolid = yes\nfiles = wizard\n"); },
       "package 0"},
  };
  // The cases run in sequence in one dir. Each prepare overwrites big.qvx, and the removals at the
  // end clear the trees so one case's files cannot cause another case's refusal.
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    run_result result = build("big.qvx");
    // Exit code 2 marks a refused build, as opposed to 1 for failed entries.
    EXPECT_EQ(result.code, 2) << result.output;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    // The installer is written while packing: a refusal midway leaves nothing behind.
    EXPECT_FALSE(fs::exists(setup()));
    // Neither the final file nor the .part file that the build writes to may remain.
    EXPECT_FALSE(fs::exists(setup() + ".part"));
    fs::remove_all(dir / "deep");
    fs::remove_all(dir / "case");
    fs::remove_all(dir / "odd");
  }
}

// An archive with one method-1 entry and one stored entry, written to disk.
fs::path write_archive_file(const fs::path& path, const std::vector<qvxpack::archive_entry>& entries) {
  // The empty second argument passes no further archive data. On failure the EXPECT records the
  // error, and the file is still written, so later steps fail visibly.
  bytes archive;
  std::string error;
  EXPECT_TRUE(qvxpack::write_archive(entries, {}, archive, error)) << error;
  write_file(path, archive);
  return path;
}

TEST_F(Tool, TestReportsDamagedEntriesAndHeaders) {
  // Both entries carry the same 40000 bytes, so one intact entry can be compared after the other
  // is damaged.
  bytes text = text_bytes(40000, 9);
  fs::path good = write_archive_file(dir / "good.ace", {{"a.txt", text, 0, qvxpack::attribute_archive},
                                                         {"b.txt", text, 0, qvxpack::attribute_archive}});
  run_result fine = run("test " + quoted(good.string()));
  EXPECT_EQ(fine.code, 0) << fine.output;

  bytes archive = read_file(good);
  // The first entry's data start behind the main header (4 + 49) and its header
  // (4 + 31 + 5); a flipped byte in the middle of them breaks its CRC.
  bytes damaged_data = archive;
  // 53 + 40 = 93 is where a.txt's data starts, so byte 593 lies 500 bytes into it. XOR with 0x40
  // flips a single bit.
  damaged_data[53 + 40 + 500] ^= 0x40;
  write_file(dir / "data.ace", damaged_data);
  run_result bad = run("test " + quoted((dir / "data.ace").string()));
  EXPECT_EQ(bad.code, 1) << bad.output;
  EXPECT_NE(bad.output.find("FAILED  a.txt"), std::string::npos) << bad.output;
  // Extraction writes as it decodes: the damaged file goes again, the next one stays.
  fs::path out = dir / "out";
  run_result extracted = run("extract " + quoted((dir / "data.ace").string()) + " -d " + quoted(out.string()));
  EXPECT_EQ(extracted.code, 1) << extracted.output;
  EXPECT_NE(extracted.output.find("a.txt: CRC check error"), std::string::npos) << extracted.output;
  // The file that failed its CRC is removed after being written, while b.txt, which follows it, is
  // extracted intact.
  EXPECT_FALSE(fs::exists(out / "a.txt"));
  EXPECT_EQ(read_file(out / "b.txt"), text);

  // A damaged second header: the installer would stop there without a word.
  bytes damaged_header = archive;
  // The first "b.txt" in the raw bytes is the name in the second entry's header. Changing one of
  // its letters breaks that header.
  std::size_t second = std::string(archive.begin(), archive.end()).find("b.txt");
  ASSERT_NE(second, std::string::npos);
  damaged_header[second] = 'c';
  write_file(dir / "header.ace", damaged_header);
  run_result cut = run("test " + quoted((dir / "header.ace").string()));
  EXPECT_EQ(cut.code, 1) << cut.output;
  EXPECT_NE(cut.output.find("damaged or truncated header"), std::string::npos) << cut.output;

  run_result nothing = run("test " + quoted((dir / "missing.ace").string()));
  // A missing archive is a usage-level failure (2), not a failed entry (1). So is a file that is
  // not an archive.
  EXPECT_EQ(nothing.code, 2);
  write_file(dir / "text.ace", "no archive here");
  EXPECT_EQ(run("list " + quoted((dir / "text.ace").string())).code, 2);
}

TEST_F(Tool, ExtractNeverWritesOutsideTheTargetDirectory) {
  bytes data = {'e', 'v', 'i', 'l'};
  // Each of six names tries to leave out: by parent steps, a leading root, a drive letter, either
  // separator, or the symlink made below. Only good.txt is inside.
  fs::path archive = write_archive_file(
      dir / "evil.ace", {{"..\\evil1.txt", data, 0, qvxpack::attribute_archive},
                         {"\\evil2.txt", data, 0, qvxpack::attribute_archive},
                         {"C:\\evil3.txt", data, 0, qvxpack::attribute_archive},
                         {"sub\\..\\..\\evil4.txt", data, 0, qvxpack::attribute_archive},
                         {"sub/../../evil5.txt", data, 0, qvxpack::attribute_archive},
                         {"link\\evil6.txt", data, 0, qvxpack::attribute_archive},
                         {"good.txt", data, 0, qvxpack::attribute_archive}});
  fs::path out = dir / "box" / "out";
  fs::create_directories(out);
  // out/link points back to dir, so following it would put evil6.txt directly in dir.
  fs::create_directory_symlink(dir, out / "link");
  run_result result = run("extract " + quoted(archive.string()) + " -d " + quoted(out.string()));
  EXPECT_EQ(result.code, 1) << result.output;
  EXPECT_NE(result.output.find("1 entries extracted, 6 failed"), std::string::npos) << result.output;
  EXPECT_TRUE(fs::exists(out / "good.txt"));
  // The parent of "/evil2.txt" is the root, so the root is checked along with dir and box.
  for (const fs::path& where : {dir, dir / "box", fs::path("/evil2.txt").parent_path()})
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(fs::exists(where / ("evil" + std::to_string(i) + ".txt")));
}

TEST_F(Tool, UsageErrorsExitWithTwo) {
  // Every case must print the usage text, including --help, which exits 0.
  const std::pair<const char*, int> cases[] = {
      {"", 2},
      {"--help", 0},
      {"frobnicate x", 2},
      {"list", 2},
      {"extract x.ace", 2},
      {"build --out x MANIFEST", 2},
      {"list -p 1 x.ace", 2},
      {"test --bogus x.ace", 2},
  };
  for (const auto& [arguments, code] : cases) {
    SCOPED_TRACE(arguments);
    run_result result = run(arguments);
    EXPECT_EQ(result.code, code) << result.output;
    EXPECT_NE(result.output.find("usage: qvxpack"), std::string::npos);
  }
  fs::path archive = write_archive_file(dir / "a.ace", {{"a.txt", {'a'}, 0, qvxpack::attribute_archive}});
  // a.ace is a plain archive, not an installer, so any -p is refused with exit 2.
  run_result package = run("extract " + quoted(archive.string()) + " -p 0 -d " + quoted((dir / "o").string()));
  EXPECT_EQ(package.code, 2);
  EXPECT_NE(package.output.find("-p selects a package of an installer"), std::string::npos);
}


TEST_F(Tool, BuildChecksTheStubAndTheOutputBeforePacking) {
  make_product();
  write_file(dir / "taken/x", "");
  struct refusal {
    const char* name;
    std::string stub, out;
    const char* expected;
  };
  const refusal cases[] = {
      {"not_our_stub", "/bin/true", setup(), "is not the installer stub"},
      {"payload_builder_itself", QVXPACK_PATH, setup(), "is not the installer stub"},
      {"missing_directory", QVXINST_PATH, (dir / "nowhere/setup.exe").string(), "its directory does not exist"},
      {"directory_as_output", QVXINST_PATH, (dir / "taken").string(), "it is a directory"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    run_result result = run("build --stub " + quoted(c.stub) + " --out " + quoted(c.out) + " " +
                            quoted((dir / "setup.qvx").string()));
    EXPECT_EQ(result.code, 2) << result.output;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    // Build prints a "package N" line per package packed, so the absence of "package 0" shows the
    // check came before any packing.
    EXPECT_EQ(result.output.find("package 0"), std::string::npos) << "packed before the check";
    EXPECT_FALSE(fs::exists(setup()));
  }
  // The refused output directory is left in place as a directory.
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
}

TEST_F(Tool, BuildWarnsAboutEmptyPackagesAndMissingWizardFiles) {
  // The upper-case DRIVER.TAB still counts as driver.tab, because no warning about it is expected.
  // license.txt, placed under docs, is not at the top, so a warning is expected.
  write_file(dir / "wizard/DRIVER.TAB", "1002 0001 QVX1\n");
  write_file(dir / "wizard/docs/license.txt", "not at the top");
  fs::create_directories(dir / "nothing");
  write_file(dir / "tiny/a.txt", "abcd");
  write_file(dir / "setup.qvx", header +
                                    "[package]\nname = Wizard Files\nfiles = wizard\n"
                                    "[package]\nname = Nothing\nfiles = nothing\n"
                                    "[package]\nname = Tiny\nfiles = tiny\n");
  run_result built = build();
  ASSERT_EQ(built.code, 0) << built.output;
  EXPECT_NE(built.output.find("package 0 holds no license.txt"), std::string::npos) << built.output;
  EXPECT_NE(built.output.find("package 0 holds no readme.txt"), std::string::npos) << built.output;
  EXPECT_EQ(built.output.find("holds no driver.tab"), std::string::npos) << built.output;
  EXPECT_NE(built.output.find("package 1 (Nothing) is empty"), std::string::npos) << built.output;
  EXPECT_EQ(built.output.find("package 2 (Tiny) is empty"), std::string::npos) << built.output;
  // Four bytes become an archive of headers: no percentage in the thousands.
  std::size_t tiny = built.output.find("package 2 (Tiny): 1 entries, 4 bytes -> ");
  ASSERT_NE(tiny, std::string::npos) << built.output;
  // Cuts the Tiny line out of the output, from its start up to the newline.
  std::string line = built.output.substr(tiny, built.output.find('\n', tiny) - tiny);
  EXPECT_EQ(line.find('%'), std::string::npos) << line;
  EXPECT_NE(line.find("archive headers"), std::string::npos) << line;
  EXPECT_TRUE(fs::exists(setup()));
}

TEST_F(Tool, OneToThreeSpareBytesAfterTheLastEntryAreANote) {
  bytes archive;
  std::string error;
  ASSERT_TRUE(qvxpack::write_archive({{"a.txt", text_bytes(3000, 5), 0, qvxpack::attribute_archive}}, {},
                                     archive, error)) << error;
  // 1 to 3 zero bytes after the last entry are reported as spare bytes with exit 0. 4 zero bytes
  // are read as a damaged or truncated header and give exit 1.
  for (int spare = 1; spare <= 4; ++spare) {
    SCOPED_TRACE(spare);
    bytes padded = archive;
    padded.insert(padded.end(), std::size_t(spare), 0);
    fs::path file = dir / ("spare" + std::to_string(spare) + ".ace");
    write_file(file, padded);
    for (const std::string& command : std::vector<std::string>{"list ", "test ", "extract -d " + quoted((dir / "out").string()) + " "}) {
      SCOPED_TRACE(command);
      // out is cleared before each command, so the extract run never meets an earlier a.txt and
      // refuses to overwrite it.
      fs::remove_all(dir / "out");
      run_result result = run(command + quoted(file.string()));
      EXPECT_EQ(result.code, spare < 4 ? 0 : 1) << result.output;
      EXPECT_EQ(result.output.find("spare bytes") != std::string::npos, spare < 4) << result.output;
      EXPECT_EQ(result.output.find("damaged or truncated") != std::string::npos, spare == 4) << result.output;
    }
    // The last command in the loop is extract, so out/a.txt comes from this padded file, and the
    // entry before the padding is intact in all four cases.
    EXPECT_EQ(read_file(dir / "out/a.txt"), text_bytes(3000, 5));
  }
}

TEST_F(Tool, NamesAreShownWithTheirControlCharactersEscaped) {
  bytes data = {'x'};
  fs::path archive = write_archive_file(
      dir / "names.ace", {{"clear\x1b[2J\x1b]0;title\x07.txt", data, 0, qvxpack::attribute_archive},
                          {"two\nlines.txt", data, 0, qvxpack::attribute_archive},
                          {"caf\x82.txt", data, 0, qvxpack::attribute_archive}});
  // Raw ESC, BEL and 0x82 must never reach the terminal. Each is shown as \x with two upper-case
  // hex digits instead.
  for (const char* command : {"list ", "test "}) {
    SCOPED_TRACE(command);
    run_result result = run(command + quoted(archive.string()));
    EXPECT_EQ(result.code, 0) << result.output;
    EXPECT_EQ(result.output.find_first_of("\x1b\x07\x82"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("clear\\x1B[2J\\x1B]0;title\\x07.txt"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("two\\x0Alines.txt"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("caf\\x82.txt"), std::string::npos) << result.output;
  }
}

// The bytes the compressor writes for a fixed input are pinned: work on its speed or
// memory must leave every level's output unchanged, solid or not, for packages within
// the dictionary's reach and for packages several times its size.
struct pinned_output {
  // The label shown by SCOPED_TRACE.
  const char* what;
  // Paths relative to dir/data, with their contents.
  std::vector<std::pair<std::string, bytes>> files;
  // One extra package per pair, each packing the same data tree under USERDIR.
  std::vector<std::pair<int, bool>> packages;  // level, solid
  // The number of bytes after the stub.
  std::uint64_t payload_size;
  // The FNV-1a hash of those bytes.
  std::uint64_t digest;
};

TEST_F(Tool, OutputForAFixedInputStaysByteForByteTheSame) {
  const pinned_output cases[] = {
      {"small files at every level",
       {{"words.txt", text_bytes(120000, 21)},
        {"more.doc", text_bytes(50000, 22)},
        {"table.bin", binary_bytes(120000, 23)},
        {"noise.dat", random_bytes(8000, 24)},
        {"sub/again.txt", text_bytes(30000, 21)},
        {"sub/empty.txt", {}}},
       {{1, true}, {2, false}, {3, true}, {4, false}, {5, true}},
       572549u,
       15579804963061633944u},
      // Over twice the dictionary: matches reach back across files and a file
      // larger than the dictionary, and an incompressible file is stored.
      {"a package larger than the dictionary",
       {{"long.txt", text_bytes(1400000, 31)},
        {"table.bin", binary_bytes(600000, 32)},
        {"noise.dat", random_bytes(300000, 33)},
        {"sub/start.txt", text_bytes(400000, 31)}},
       {{2, true}, {4, false}},
       2706070u,
       8044856052099540606u},
  };
  for (const pinned_output& pin : cases) {
    SCOPED_TRACE(pin.what);
    // Clears the previous case's data tree, so only this case's files are packed.
    fs::remove_all(dir / "data");
    for (const auto& [name, data] : pin.files) write_file(dir / "data" / name, data);
    for (const auto& file : fs::recursive_directory_iterator(dir / "data")) {
      // Both the access and modification times are set to a fixed instant, so the stored time
      // stamps do not depend on when the test runs.
      struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, file.path().c_str(), times, 0), 0);
    }
    // Package 0 is always a level-1 tree of data; the pinned packages follow it.
    std::string manifest = header + "[package]\nname = W\nlevel = 1\ntree = data\n";
    for (const auto& [level, solid] : pin.packages)
      manifest += "[package]\nname = P" + std::to_string(level) + "\nlevel = " +
                  std::to_string(level) + "\nsolid = " + (solid ? "yes" : "no") +
                  "\ntree = data => USERDIR\n";
    write_file(dir / "pin.qvx", manifest);
    const char* saved_tz = std::getenv("TZ");
    // The value is copied because a later setenv may overwrite the string that getenv returned.
    std::string saved = saved_tz ? saved_tz : "";
    // With TZ fixed to UTC, the local-time stamps are the same on every host.
    setenv("TZ", "UTC0", 1);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    run_result built = build("pin.qvx");
    unsetenv("SOURCE_DATE_EPOCH");
    if (saved_tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    ASSERT_EQ(built.code, 0) << built.output;

    bytes image = read_file(setup());
    // The payload is everything after the stub, so a change to the stub alone does not alter the
    // pinned values.
    std::size_t stub_size = read_file(QVXINST_PATH).size();
    ASSERT_GT(image.size(), stub_size);
    std::uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a over the payload
    // FNV-1a: XOR in each byte, then multiply by the 64-bit FNV prime, wrapping modulo 2^64.
    for (std::size_t i = stub_size; i < image.size(); ++i) digest = (digest ^ image[i]) * 0x100000001b3u;
    // Size and digest are checked separately, so a failure shows whether the length or only the
    // content changed.
    EXPECT_EQ(image.size() - stub_size, pin.payload_size);
    EXPECT_EQ(digest, pin.digest);
  }
}

}  // namespace
