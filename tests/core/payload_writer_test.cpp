/*
 * Packer-side tests: how build_payload lays out the bytes, which field lists format_setup_header
 * accepts, check_installer_image's rule that each marker's first occurrence in the file is its
 * own, and write_installer leaving either a complete installer or no file at all. They share the
 * sample header fields and packages used by the run tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/installer_run.h"

namespace {

using qvxpack::payload_package;

// Copies the bytes into a string so that a failed comparison prints them.
std::string as_text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PayloadWriter, LaysOutHeaderAndPackagesBackToBack) {
  // Each package gets its marker with its index, then "files-size~", then its bytes; package 1
  // with 25 files and one byte gives "KELPAR-ACE125-1~z".
  auto payload = qvxpack::build_payload("A-B~", {{3, {'x', 'y'}}, {25, {'z'}}});
  EXPECT_EQ(as_text(payload), "KELPAR-HEADERA-B~KELPAR-ACE03-2~xyKELPAR-ACE125-1~z");
}

TEST(PayloadWriter, FormatsOnlyHeadersTheStubCanRead) {
  std::string text;
  std::string error;
  auto fields = qvxtest::sample_header_fields(0);
  ASSERT_TRUE(qvxpack::format_setup_header(fields, text, error)) << error;
  // The fields are joined with '-', and a '~' closes the text.
  EXPECT_EQ(text, "Lumetra Quorvix-7.0-Lumetra Quorvix Setup-C:\\-------"
                  "DEVICE=%BOOTDRIVE%:\\OS2\\BOOT\\QVX.SYS-100-275-0~");

  // Each of these is refused: a '-' inside a field would split it, a '~' would end the header
  // early, one field is missing, or the text would grow past max_header_text.
  auto with_dash = fields;
  with_dash[2] = "Set-up";
  auto with_tilde = fields;
  with_tilde[0] = "Quorvix~";
  auto too_few = fields;
  too_few.pop_back();
  auto too_long = fields;
  too_long.push_back(std::string(qvxpack::max_header_text, 'n'));
  for (const auto& bad : {with_dash, with_tilde, too_few, too_long}) {
    error.clear();
    EXPECT_FALSE(qvxpack::format_setup_header(bad, text, error));
    EXPECT_FALSE(error.empty());
  }
}

// Each marker's first occurrence in the file must be its own: archives that contain a
// later package's marker, or a stub that already carries a payload, are refused.
TEST(PayloadWriter, RefusesImagesWhoseMarkersComeFirstElsewhere) {
  std::string header = "P-V-T-C:\\-------L-1-2-2~";
  std::string error;
  std::vector<unsigned char> stub(1000, 0x90);
  auto image = [&](std::vector<unsigned char> base, const std::vector<payload_package>& packages) {
    auto payload = qvxpack::build_payload(header, packages);
    base.insert(base.end(), payload.begin(), payload.end());
    return base;
  };
  std::string marker1 = "KELPAR-ACE1";
  // Package 0's archive holds package 1's marker text, so a search would find it before package
  // 1's own marker.
  payload_package holds_marker{1, std::vector<unsigned char>(marker1.begin(), marker1.end())};
  EXPECT_TRUE(qvxpack::check_installer_image(image(stub, {{1, {1}}, {1, {2}}}), stub.size(), 2,
                                             error))
      << error;
  EXPECT_FALSE(qvxpack::check_installer_image(image(stub, {holds_marker, {1, {2}}}),
                                              stub.size(), 2, error));
  // A built installer used as the base already carries a header marker, so that marker comes
  // before the one in the new payload.
  auto installer = image(stub, {{1, {1}}, {1, {2}}});
  EXPECT_FALSE(qvxpack::check_installer_image(image(installer, {{1, {1}}, {1, {2}}}),
                                              installer.size(), 2, error));
  // One package where the count is 2.
  EXPECT_FALSE(qvxpack::check_installer_image(image(stub, {{1, {1}}}), stub.size(), 2, error));
}

TEST(PayloadWriter, WritesTheInstallerOrNothing) {
  qvxtest::temp_dir dir;
  std::string error;
  auto out = dir.path() / "setup.exe";
  auto fields = qvxtest::sample_header_fields(1);
  ASSERT_TRUE(qvxpack::write_installer(QVXINST_PATH, fields, {qvxtest::sample_package()},
                                       out.string(), error))
      << error;
  std::string written = qvxtest::read_text(out);
  std::string stub = qvxtest::read_text(QVXINST_PATH);
  EXPECT_EQ(written.substr(0, stub.size()), stub);
  // The payload starts right after the stub bytes, with the 13 characters of the header marker.
  EXPECT_EQ(written.substr(stub.size(), 13), "KELPAR-HEADER");

  auto wrong_count = fields;
  // Field 13 is the package count; claiming 2 packages while passing only one is refused.
  wrong_count[13] = "2";
  auto refused = dir.path() / "refused.exe";
  EXPECT_FALSE(qvxpack::write_installer(QVXINST_PATH, wrong_count, {qvxtest::sample_package()},
                                        refused.string(), error));
  // 19 packages are more than the 18 the stub keeps.
  EXPECT_FALSE(qvxpack::write_installer(QVXINST_PATH, qvxtest::sample_header_fields(19),
                                        std::vector<payload_package>(19), refused.string(),
                                        error));
  // An installer that already has a payload is no stub.
  EXPECT_FALSE(qvxpack::write_installer(out.string(), fields, {qvxtest::sample_package()},
                                        refused.string(), error));
  // After every refusal neither the output nor its ".part" file is left behind.
  EXPECT_FALSE(std::filesystem::exists(refused));
  EXPECT_FALSE(std::filesystem::exists(refused.string() + ".part"));
}

}  // namespace
