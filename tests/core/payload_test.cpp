/*
 * Payload reading of the stub is tested on byte strings written to a temporary file that becomes
 * own_executable_stream. The tests cover decoding of the markers, the marker search, parsing of
 * the setup header and locating of packages. The OwnFile fixture installs that file through use().
 * It frees every header global before and after each test, so strings parsed by one test never
 * show up in the next. load_setup_header fills the header globals, and locate_package fills the
 * package globals and leaves the stream at the start of the chosen archive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Product headers last: platform/crt.h maps C runtime names with macros.
#include "tools/qvxpack/payload_writer.h"
#include "core/messages.h"
#include "core/payload.h"
#include "core/state.h"
#include "platform/os2.h"

namespace {

// Copies a heap string returned by the code under test, then frees it; a null result becomes
// "<null>" so that a failed comparison still prints something readable.
std::string take(char* heap) {
  std::string text = heap ? heap : "<null>";
  free(heap);
  return text;
}

// Like take, but without freeing, for strings that the header globals still own.
std::string str(const char* text) { return text ? text : "<null>"; }

// Puts `bytes` into a temporary host file and makes it the own executable stream.
class OwnFile : public ::testing::Test {
 protected:
  // Each call replaces the previous file, and the rewind makes the code under test start reading
  // at offset 0.
  void use(const std::string& bytes) {
    if (own_executable_stream) fclose(own_executable_stream);
    own_executable_stream = tmpfile();
    ASSERT_NE(own_executable_stream, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), own_executable_stream), bytes.size());
    rewind(own_executable_stream);
  }
  void SetUp() override { reset_header(); }
  void TearDown() override {
    if (own_executable_stream) fclose(own_executable_stream);
    own_executable_stream = nullptr;
    reset_header();
  }
  // Frees every header string and package name and zeroes the numbers; loops that parse several
  // payloads in one test call it between parses.
  static void reset_header() {
    char** strings[] = {&product_name, &product_version, &setup_title,
                        &default_install_drive_root, &wps_folder_list, &wps_program_list,
                        &wps_shadow_list, &wps_object_list, &config_sys_triple_list,
                        &config_sys_pair_list, &config_sys_add_list};
    for (char** s : strings) {
      free(*s);
      *s = nullptr;
    }
    for (char*& name : package_names) {
      free(name);
      name = nullptr;
    }
    picture_width = picture_height = package_count = 0;
    package_archive_offset = package_archive_size = package_file_count = files_done = 0;
  }
};

// A message box needs the anchor block and queue that start-up creates.
void start_pm() { WinCreateMsgQueue(WinInitialize(0), 0); }

// A stand-in for the program image: bytes that contain no marker.
std::string image(std::size_t size) { return std::string(size, '\x90'); }

// The nibble forms are spelled only with the sixteen letters A to P, one letter for each 4-bit
// half of a byte.
TEST(Markers, NibbleFormsDecodeToTheMarkers) {
  EXPECT_EQ(take(decode_marker(header_marker_nibbles)), qvxpack::header_marker);
  EXPECT_EQ(take(decode_marker(package_marker_nibbles)), qvxpack::package_marker_prefix);
  for (const char* nibbles : {header_marker_nibbles, package_marker_nibbles}) {
    EXPECT_EQ(std::string(nibbles).find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos)
        << nibbles;
  }
}

// Letters count from A as 0, so "EB" pairs 4 and 1 into 0x41, 'A'. Only expected.size() bytes are
// compared, and the terminator is checked on its own, because "AA" gives a zero byte that a C
// string comparison would stop at.
TEST(Markers, DecodeMarkerPairsLetters) {
  const std::pair<const char*, std::string> cases[] = {
      {"HO", "~"},
      {"EBEC", "AB"},
      {"EBECE", "AB"},    // a last unpaired letter is ignored
      {"E", ""},
      {"", ""},
      {"AA", std::string(1, '\0')},
  };
  for (const auto& [nibbles, expected] : cases) {
    char* plain = decode_marker(nibbles);
    ASSERT_NE(plain, nullptr);
    std::string decoded(plain, expected.size());
    EXPECT_EQ(decoded, expected) << nibbles;
    EXPECT_EQ(plain[expected.size()], '\0') << nibbles;
    free(plain);
  }
}

using FindMarker = OwnFile;

// Markers anywhere, in particular across the 256-byte steps of the search window, are
// found at their true offset.
TEST_F(FindMarker, FindsMarkersAcrossReadBoundaries) {
  // The offsets sit around multiples of 256 and 512, so the 11-byte marker straddles a window
  // step; the second file ends with the marker to cover the last, partial window.
  const std::string marker = "KELPAR-ACE1";
  for (std::size_t offset : {0, 1, 250, 255, 256, 257, 500, 501, 502, 511, 512, 760, 767, 768,
                             1021, 4000, 10000}) {
    use(image(offset) + marker + image(300));
    EXPECT_EQ(find_marker(marker.c_str()), long(offset)) << offset;
    use(image(offset) + marker);   // the marker ends the file
    EXPECT_EQ(find_marker(marker.c_str()), long(offset)) << "at end, " << offset;
  }
}

TEST_F(FindMarker, ReturnsTheFirstOccurrenceOrMinusOne) {
  // "KELPAR-ACE10" at offset 700 begins with "KELPAR-ACE1", so the plain byte search reports 700
  // for the shorter marker.
  use(image(700) + "KELPAR-ACE10" + image(10) + "KELPAR-ACE1" + image(600) + "KELPAR-ACE1");
  EXPECT_EQ(find_marker("KELPAR-ACE1"), 700);
  EXPECT_EQ(find_marker("KELPAR-ACE2"), -1);
  EXPECT_EQ(find_marker("kelpar-ace1"), -1);   // case-sensitive
  use(image(512));                             // a file of exactly one window
  EXPECT_EQ(find_marker("KELPAR-ACE1"), -1);
  use("");
  EXPECT_EQ(find_marker("KELPAR-ACE1"), -1);
  use("KELPAR-ACE");                           // shorter than the marker
  EXPECT_EQ(find_marker("KELPAR-ACE1"), -1);
}

// The stream is left past the marker, yet the result is still 1000, so callers need not rewind
// before searching.
TEST_F(FindMarker, SearchesAgainFromTheStartAtEveryCall) {
  use(image(1000) + "KELPAR-HEADER" + image(1000));
  EXPECT_EQ(find_marker("KELPAR-HEADER"), 1000);
  fseek(own_executable_stream, 1500, SEEK_SET);
  EXPECT_EQ(find_marker("KELPAR-HEADER"), 1000);
}

using SetupHeader = OwnFile;

// The fields are split by '-': name, version, title and drive root, then six empty lists from the
// seven dashes, the CONFIG.SYS additions, the picture width and height, the package count and the
// package names, closed by '~'.
const char worked_example_header[] =
    "KELPAR-HEADERExample Viewer-2.1-Installing Example Viewer-C:\\-------"
    "DEVICE=%BOOTDRIVE%:\\OS2\\EXAMPLE.SYS-100-275-2-Support Files-Main Files~";

// After each package marker come "files-size~" and then exactly size archive bytes: package 0 has
// 3 files in 640 bytes of 'a', package 1 has 25 files in 900 bytes of 'b'.
std::string worked_example() {
  return image(300) + worked_example_header + "KELPAR-ACE0" + "3-640~" + std::string(640, 'a') +
         "KELPAR-ACE1" + "25-900~" + std::string(900, 'b');
}

TEST_F(SetupHeader, ParsesTheWorkedExample) {
  use(worked_example());
  ASSERT_EQ(load_setup_header(), 1);
  EXPECT_EQ(str(product_name), "Example Viewer");
  EXPECT_EQ(str(product_version), "2.1");
  EXPECT_EQ(str(setup_title), "Installing Example Viewer");
  EXPECT_EQ(str(default_install_drive_root), "C:\\");
  for (char* field : {wps_folder_list, wps_program_list, wps_shadow_list, wps_object_list,
                      config_sys_triple_list, config_sys_pair_list}) {
    EXPECT_EQ(str(field), "");
  }
  EXPECT_EQ(str(config_sys_add_list), "DEVICE=%BOOTDRIVE%:\\OS2\\EXAMPLE.SYS");
  EXPECT_EQ(picture_width, 100);
  EXPECT_EQ(picture_height, 275);
  EXPECT_EQ(package_count, 2);
  EXPECT_EQ(str(package_names[0]), "Support Files");
  EXPECT_EQ(str(package_names[1]), "Main Files");
  // Slots beyond the package count stay null.
  EXPECT_EQ(package_names[2], nullptr);
}

// The header text may end with its '~' at the last byte of the 32,384 read, not later.
TEST_F(SetupHeader, AcceptsATerminatorAtTheLastByteOfTheBuffer) {
  // The name is padded so that the whole text, '~' included, is exactly 32384 or 32385 bytes long;
  // at 32385 the '~' falls outside what is read, and the header is refused.
  const std::string fields = "P-V-T-C:\\-------L-1-2-0-";
  for (std::size_t length : {std::size_t(32384), std::size_t(32385)}) {
    std::string name(length - fields.size() - 1, 'n');
    std::string text = fields + name + "~";
    ASSERT_EQ(text.size(), length);
    reset_header();
    use(image(100) + "KELPAR-HEADER" + text + "KELPAR-ACE0");
    bool fits = length == 32384;
    EXPECT_EQ(load_setup_header(), fits ? 1 : 0) << length;
    EXPECT_EQ(str(package_names[0]), fits ? name : "<null>") << length;
  }
}

// The three cases are a missing '~', a '~' that comes before the count field, and an empty header.
TEST_F(SetupHeader, RefusesHeadersWithoutTerminatorOrPackageCount) {
  const char* cases[] = {
      "KELPAR-HEADERP-V-T-C:\\-------L-100-275-2-A-B",     // no '~'
      "KELPAR-HEADERP-V-T-C:\\-------L-100-275~",          // ends before the package count
      "KELPAR-HEADER~",
  };
  for (const char* payload : cases) {
    reset_header();
    use(image(10) + payload);
    EXPECT_EQ(load_setup_header(), 0) << payload;
  }
}

TEST_F(SetupHeader, NeedsNoPackageNames) {
  // With a count of 3 and no names after it, the parse still succeeds, and every name slot stays
  // null.
  use("KELPAR-HEADERP-V-T-C:\\-------L-100-275-3~");
  ASSERT_EQ(load_setup_header(), 1);
  EXPECT_EQ(package_count, 3);
  EXPECT_EQ(package_names[0], nullptr);
  EXPECT_EQ(str(config_sys_add_list), "L");
}

// Only 18 packages fit the package storage: the count is cut to 18, further names are
// not kept.
TEST_F(SetupHeader, CutsMoreThanEighteenPackages) {
  // 25 names, N0 to N24; with 18 slots the last one kept is N17.
  std::string text = "KELPAR-HEADERP-V-T-C:\\-------L-100-275-25";
  for (int p = 0; p < 25; ++p) text += "-N" + std::to_string(p);
  use(text + "~");
  ASSERT_EQ(load_setup_header(), 1);
  EXPECT_EQ(package_count, MAX_PACKAGES);
  EXPECT_EQ(str(package_names[MAX_PACKAGES - 1]), "N17");
}

// Leading digits are taken as the number, so "12px" gives 12, while "wide" and "x" give 0.
TEST_F(SetupHeader, ReadsNonNumericNumbersAsZero) {
  use("KELPAR-HEADERP-V-T-C:\\-------L-wide-12px-x~");
  ASSERT_EQ(load_setup_header(), 1);
  EXPECT_EQ(picture_width, 0);
  EXPECT_EQ(picture_height, 12);
  EXPECT_EQ(package_count, 0);
}

using LocatePackage = OwnFile;

TEST_F(LocatePackage, FindsThePackagesOfTheWorkedExample) {
  std::string file = worked_example();
  use(file);
  // The nonzero value shows that locate_package resets the progress count.
  files_done = 7;
  ASSERT_EQ(locate_package(1), 1);
  long marker = long(file.find("KELPAR-ACE1"));
  EXPECT_EQ(package_file_count, 25);
  EXPECT_EQ(files_done, 0);
  EXPECT_EQ(package_archive_size, 900);
  // The marker has 11 bytes and "25-900~" has 7, so the archive starts 18 bytes after the marker.
  EXPECT_EQ(package_archive_offset, marker + 18);
  EXPECT_EQ(ftell(own_executable_stream), marker + 18);
  EXPECT_EQ(fgetc(own_executable_stream), 'b');

  // Going back to package 0 after package 1 works because each search starts again from the start
  // of the file.
  ASSERT_EQ(locate_package(0), 1);
  EXPECT_EQ(package_file_count, 3);
  EXPECT_EQ(package_archive_size, 640);
  EXPECT_EQ(fgetc(own_executable_stream), 'a');
}

// Package 1's marker is a prefix of package 10's; it comes first in the file and wins.
TEST_F(LocatePackage, TellsPackageOneFromPackageTen) {
  std::vector<qvxpack::payload_package> packages;
  for (int p = 0; p < 11; ++p) {
    // File count p+100, size 300+p and fill byte 'a'+p make each of the 11 packages recognisable
    // once it is located.
    packages.push_back({p + 100, std::vector<unsigned char>(300 + p, (unsigned char)('a' + p))});
  }
  auto payload = qvxpack::build_payload("P-V-T-C:\\-------L-1-2-11~", packages);
  use(image(1000) + std::string(payload.begin(), payload.end()));
  for (int p : {1, 10}) {
    ASSERT_EQ(locate_package(p), 1);
    EXPECT_EQ(package_file_count, p + 100) << p;
    EXPECT_EQ(package_archive_size, 300 + p) << p;
    EXPECT_EQ(fgetc(own_executable_stream), 'a' + p) << p;
  }
}

// Without '~' within 100 bytes the archive is taken to begin right after the marker.
TEST_F(LocatePackage, TakesNumbersWithoutTerminatorAsFarAsRead) {
  // "12-" is followed by 200 digits and no '~'; the 555 set before the call shows that the size is
  // overwritten with 0, and the offset is 10 filler bytes plus the 11-byte marker.
  std::string file = image(10) + "KELPAR-ACE0" + "12-" + std::string(200, '7');
  use(file);
  package_archive_size = 555;
  ASSERT_EQ(locate_package(0), 1);
  EXPECT_EQ(package_file_count, 12);
  EXPECT_EQ(package_archive_size, 0);
  EXPECT_EQ(package_archive_offset, 10 + 11);
}

// Collects the texts that the box_report hook receives.
std::vector<std::string> shown_boxes;

TEST_F(LocatePackage, AMissingMarkerIsToldAndReportedToTheCaller) {
  use(worked_example());
  shown_boxes.clear();
  // The hook is cleared right after the call so that later tests never push into this vector.
  box_report = [](const char* text, const char*) { shown_boxes.push_back(text); };
  // The worked example holds only packages 0 and 1.
  EXPECT_EQ(locate_package(2), 0);
  box_report = nullptr;
  EXPECT_EQ(shown_boxes, std::vector<std::string>{"Could not find ACE header in executable."});
}

TEST_F(SetupHeader, EndsTheProcessWhenTheMarkerIsMissing) {
  use(image(5000) + "KELPAR-ACE0");
  // EXPECT_EXIT runs the statement in a child process; start_pm comes first because the message
  // box needs the anchor block and queue.
  EXPECT_EXIT((start_pm(), load_setup_header()), ::testing::ExitedWithCode(2),
              "Could not find Selfinstaller header in executable\\.");
}

}  // namespace
