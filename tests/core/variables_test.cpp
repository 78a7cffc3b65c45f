#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Product headers last: platform/crt.h maps C runtime names with macros.
#include "core/state.h"
#include "core/variables.h"

namespace {

std::string take(char* heap) {
  std::unique_ptr<char, decltype(&free)> owner(heap, &free);
  return heap ? std::string(heap) : std::string("<null>");
}

// Restores the state the variables read after each test.
class Variables : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    strcpy(boot_drive_letter, "C");
    strcpy(install_drive_root, "C:\\");
    strcpy(user_path, "C:\\QVX");
  }
  static void set_boot_drive(char letter) {
    boot_drive_letter[0] = letter;
    install_drive_root[0] = letter;
  }
};

struct replace_case {
  const char* text;
  const char* name;
  const char* value;
  const char* expected;
};

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  const replace_case cases[] = {
      {"", "%X%", "value", ""},
      {"abc", "", "value", "abc"},                 // an empty name never matches
      {"a%X%b%X%c", "%X%", "", "abc"},             // an empty value removes the name
      {"%X%%X%", "%X%", "12", "1212"},             // adjacent occurrences
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "b", "ba"},                    // no overlap: left to right
      {"%X%", "%X%", "%X%%X%", "%X%%X%"},          // the inserted value is not searched
      {"x%USERPA", "%USERPATH%", "C:\\QVX", "x%USERPA"},  // a name past the end
      {"USERDIR\\disk\\setup.cmd", "USERDIR", "D:\\Q", "D:\\Q\\disk\\setup.cmd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(take(replace_all(c.text, c.name, c.value)), c.expected)
        << c.text << " / " << c.name << " -> " << c.value;
  }
}

TEST(ReplaceAll, LeavesTheInputUnchanged) {
  char text[] = "%A%-%A%";
  take(replace_all(text, "%A%", "long value"));
  EXPECT_STREQ(text, "%A%-%A%");
}

// Results longer than 4095 characters are produced whole, not cut or overflowed.
TEST(ReplaceAll, ProducesResultsOfAnyLength) {
  std::string text(3000, 'x');
  text += "%V%";
  text += std::string(3000, 'y');
  std::string value(5000, 'v');
  std::string result = take(replace_all(text.c_str(), "%V%", value.c_str()));
  EXPECT_EQ(result, std::string(3000, 'x') + value + std::string(3000, 'y'));
}

TEST_F(Variables, ExpandsTheTableOfSixteen) {
  const std::pair<const char*, const char*> cases[] = {
      {"%INSTALLPATH%", "C:\\"},
      {"%BOOTDRIVE%", "C"},
      {"a%ANYSTRING%b", "ab"},
      {"%WINPATH%|%WINJPATH%|%WINTPATH%|%WINHPATH%",
       "C:\\OS2\\MDOS\\WINOS2|C:\\OS2\\MDOS\\WINJOS2|C:\\OS2\\MDOS\\WINTOS2|C:\\OS2\\MDOS\\WINHOS2"},
      {"%USERPATH%\\disk", "C:\\QVX\\disk"},
      {"%VERSION%%VERSION%", "7.0.07.0.0"},
      {"[%WEB_VER%%WEB_DATE%%WEB_LOCATION1%%WEB_LOCATION2%%WEB_LOCATION3%%WEB_LOCATION4%]", "[]"},
      {"%PRI%", "SVGA"},
      {"%BOOTDRIVE", "%BOOTDRIVE"},
      {"x%USERPA", "x%USERPA"},
      {"%userpath%", "%userpath%"},                 // case-sensitive
      {"%UNKNOWN%:%BOOTDRIVE%", "%UNKNOWN%:C"},     // unknown names stay
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(take(expand_variables(text)), expected) << text;
  }
}

TEST_F(Variables, UsesTheValuesOfTheMoment) {
  const char* text = "%BOOTDRIVE%:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\MODES";
  EXPECT_EQ(take(expand_variables(text)), "C:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\MODES");
  set_boot_drive('E');
  EXPECT_EQ(take(expand_variables(text)), "E:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\MODES");
  EXPECT_EQ(take(expand_variables("%INSTALLPATH%|%WINPATH%")), "E:\\|C:\\OS2\\MDOS\\WINOS2");
  strcpy(user_path, "E:\\PRODUCTS\\QVX");
  EXPECT_EQ(take(expand_variables("%USERPATH%\\disk")), "E:\\PRODUCTS\\QVX\\disk");
}

// Entries apply in table order: a value inserted earlier is searched by later entries
// (%VERSION% after %USERPATH%), not by earlier ones (%BOOTDRIVE% before it).
TEST_F(Variables, ExpandsInsertedValuesOnlyForLaterEntries) {
  strcpy(user_path, "C:\\QVX-%VERSION%-%BOOTDRIVE%");
  EXPECT_EQ(take(expand_variables("%USERPATH%")), "C:\\QVX-7.0.0-%BOOTDRIVE%");
}

TEST_F(Variables, ExpandsLongTextsWhole) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 600; ++i) {
    text += "%USERPATH%\\f;";
    expected += "C:\\QVX\\f;";
  }
  ASSERT_GT(expected.size(), 4095u);
  EXPECT_EQ(take(expand_variables(text.c_str())), expected);
}

}  // namespace
