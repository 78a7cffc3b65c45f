// The stub finds its payload by searching its own file, so its program image must not
// hold the plain marker texts anywhere (code, data or debug information).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/qvxpack/payload_writer.h"
#include "core/payload.h"

namespace {

std::string stub_image() {
  std::ifstream in(QVXINST_PATH, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StubImage, HoldsTheMarkersOnlyInLetterNibbleForm) {
  std::string image = stub_image();
  ASSERT_GT(image.size(), 4096u) << QVXINST_PATH;
  EXPECT_EQ(image.find(qvxpack::header_marker), std::string::npos);
  EXPECT_EQ(image.find(qvxpack::package_marker_prefix), std::string::npos);
  // The stub does carry the nibble forms, so the scan looked at the right bytes.
  EXPECT_NE(image.find(header_marker_nibbles), std::string::npos);
  EXPECT_NE(image.find(package_marker_nibbles), std::string::npos);
}

}  // namespace
