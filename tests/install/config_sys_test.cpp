// CONFIG.SYS editing: the add, SET and list rules against files, with the resulting
// file and the install log lines, the read-only and missing files, and the one-step
// replacement.
#include <gtest/gtest.h>

#include "engine_support.h"
#include "install/config_sys.h"
#include "core/state.h"

using namespace enginetest;
using lines = std::vector<std::string>;

namespace {

struct ConfigCase {
  const char* what;
  std::string before;    // CONFIG.SYS as found
  const char* add_list;  // field 10
  const char* triples;   // field 8
  const char* pairs;     // field 9
  lines after;           // CONFIG.SYS lines afterwards (all end with CR LF)
  lines log;             // install log lines (config file name C:\CONFIG.SYS)
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.what; }

std::string rem(const std::string& line) { return "<CFRemLine>,C:\\CONFIG.SYS," + line; }
std::string add(const std::string& line) { return "<CFAddLine>,C:\\CONFIG.SYS," + line; }

class ConfigSys : public ::testing::TestWithParam<ConfigCase> {
 protected:
  void SetUp() override {
    strcpy(user_path, "C:\\ABC");
    strcpy(config_sys_path, "C:\\CONFIG.SYS");
  }
  void TearDown() override {
    config_sys_add_list = config_sys_triple_list = config_sys_pair_list = nullptr;
    strcpy(user_path, "C:\\QVX");
  }
};

TEST_P(ConfigSys, RulesChangeTheFileAndLogEveryChange) {
  const ConfigCase& c = GetParam();
  write_file(host("C:\\CONFIG.SYS"), c.before);
  config_sys_add_list = header_text(c.add_list);
  config_sys_triple_list = header_text(c.triples);
  config_sys_pair_list = header_text(c.pairs);

  open_test_log();
  edit_config_sys();
  EXPECT_EQ(close_test_log(), c.log);
  EXPECT_EQ(crlf_lines(read_file(host("C:\\CONFIG.SYS"))), c.after);
  EXPECT_FALSE(fs::exists(host("C:\\CONFIG.$$$")));
}

const ConfigCase config_cases[] = {
    {"add_replaces_equal_line_in_any_case", "device=C:\\OS2\\abc.sys\r\nREM x\r\n",
     "DEVICE=%BOOTDRIVE%:\\OS2\\ABC.SYS", nullptr, nullptr,
     {"REM x", "DEVICE=C:\\OS2\\ABC.SYS"},
     {rem("device=C:\\OS2\\abc.sys"), add("DEVICE=C:\\OS2\\ABC.SYS")}},
    {"add_removes_every_copy_also_consecutive", "A=1\r\na=1\r\nB\r\nA=1\r\n", "A=1", "", "",
     {"B", "A=1"}, {rem("A=1"), rem("a=1"), rem("A=1"), add("A=1")}},
    {"empty_item_between_commas_removes_empty_lines", "X\r\n\r\nY\r\n\r\n", "A,,B", nullptr, nullptr,
     {"X", "Y", "A", "", "B"}, {add("A"), rem(""), rem(""), add(""), add("B")}},
    {"trailing_comma_adds_nothing_more", "X\r\n", "A,B,", nullptr, nullptr,
     {"X", "A", "B"}, {add("A"), add("B")}},
    {"list_rule_appends_to_the_line", "LIBPATH=.;C:\\OS2\\DLL\r\n", nullptr, nullptr,
     "LIBPATH,%USERPATH%\\DLL",
     {"LIBPATH=.;C:\\OS2\\DLL;C:\\ABC\\DLL;"},
     {rem("LIBPATH=.;C:\\OS2\\DLL"), add("LIBPATH=.;C:\\OS2\\DLL;C:\\ABC\\DLL;")}},
    {"list_rule_value_present_in_any_case_changes_nothing", "libpath=.;c:\\abc\\dll\\sub;\r\n",
     nullptr, nullptr, "LIBPATH,%USERPATH%\\DLL", {"libpath=.;c:\\abc\\dll\\sub;"}, {}},
    {"list_rule_on_empty_list", "KEY=\r\n", nullptr, nullptr, "KEY,V", {"KEY=;V;"},
     {rem("KEY="), add("KEY=;V;")}},
    {"list_rule_line_with_blanks_and_trailing_semicolon", "LIBPATH = .;X;\r\n", nullptr, nullptr,
     "LIBPATH,V", {"LIBPATH = .;X;V;"}, {rem("LIBPATH = .;X;"), add("LIBPATH = .;X;V;")}},
    {"list_rule_without_line_appends_one", "REM\r\n", nullptr, nullptr, "DPATH,%USERPATH%",
     {"REM", "DPATH=C:\\ABC;"}, {add("DPATH=C:\\ABC;")}},
    {"list_rule_needs_the_key_at_line_start", "SET LIBPATH=X\r\n", nullptr, nullptr, "LIBPATH,V",
     {"SET LIBPATH=X", "LIBPATH=V;"}, {add("LIBPATH=V;")}},
    {"set_rule_mode_1_replaces_first_in_place", "SET ABC_HOME=E:\\OLD\r\nREM\r\nset abc_home=F:\r\n",
     nullptr, "ABC_HOME,%USERPATH%,1", nullptr,
     {"SET ABC_HOME=C:\\ABC", "REM", "set abc_home=F:"},
     {rem("SET ABC_HOME=E:\\OLD"), add("SET ABC_HOME=C:\\ABC")}},
    {"set_rule_mode_0_keeps_existing", "SET ABC_HOME=E:\\OLD\r\n", nullptr, "ABC_HOME,%USERPATH%,0",
     nullptr, {"SET ABC_HOME=E:\\OLD"}, {}},
    {"set_rule_appends_when_missing_in_both_modes", "REM\r\n", nullptr, "A,1,0,B,2,1", nullptr,
     {"REM", "SET A=1", "SET B=2"}, {add("SET A=1"), add("SET B=2")}},
    {"set_found_anywhere_in_a_line", "REM SET ABC=1\r\n", nullptr, "ABC,2,0", nullptr,
     {"REM SET ABC=1"}, {}},
    {"set_name_matched_with_blanks_left_out", "set  path = x\r\n", nullptr, "PATH,Y,1", nullptr,
     {"SET PATH=Y"}, {rem("set  path = x"), add("SET PATH=Y")}},
    {"incomplete_trailing_groups_are_ignored", "REM\r\n", nullptr, "A,1,1,B,2", "K,V,X",
     {"REM", "SET A=1", "K=V;"}, {add("SET A=1"), add("K=V;")}},
    {"trailing_comma_after_complete_groups", "REM\r\n", nullptr, "A,1,1,", "K,V,",
     {"REM", "SET A=1", "K=V;"}, {add("SET A=1"), add("K=V;")}},
    {"rules_apply_add_then_set_then_list", "REM\r\n", "LIBPATH=.", "Q,1,1", "LIBPATH,W",
     {"REM", "LIBPATH=.;W;", "SET Q=1"},
     {add("LIBPATH=."), add("SET Q=1"), rem("LIBPATH=."), add("LIBPATH=.;W;")}},
    {"last_line_without_line_end_is_kept", "A\r\nB", nullptr, nullptr, "K,V", {"A", "B", "K=V;"},
     {add("K=V;")}},
    {"end_of_file_character_is_dropped", "A\r\nB\r\n\x1A", nullptr, nullptr, "K,V",
     {"A", "B", "K=V;"}, {add("K=V;")}},
    {"lf_only_lines_are_written_with_crlf", "A\nB\n", nullptr, nullptr, "K,V", {"A", "B", "K=V;"},
     {add("K=V;")}},
    {"empty_fields_change_nothing", "A\r\n", "", "", "", {"A"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigSys, ::testing::ValuesIn(config_cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ConfigSys, LongLinesStayWhole) {
  std::string long_line = "SET LONG=" + std::string(9000, 'x');
  write_file(host("C:\\CONFIG.SYS"), "A\r\n" + long_line + "\r\nB\r\n");
  config_sys_pair_list = header_text("K,V");
  open_test_log();
  edit_config_sys();
  close_test_log();
  EXPECT_EQ(crlf_lines(read_file(host("C:\\CONFIG.SYS"))), (lines{"A", long_line, "B", "K=V;"}));
}

TEST_F(ConfigSys, ReadOnlyFileStaysUnchangedButTheChangesAreLogged) {
  const std::string before = "LIBPATH=.\r\n";
  write_file(host("C:\\CONFIG.SYS"), before);
  FILESTATUS3 status;
  ASSERT_EQ(DosQueryPathInfo("C:\\CONFIG.SYS", FIL_STANDARD, &status, sizeof status), 0u);
  status.attrFile = FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\CONFIG.SYS", FIL_STANDARD, &status, sizeof status, 0), 0u);
  config_sys_pair_list = header_text("LIBPATH,V");

  open_test_log();
  edit_config_sys();
  EXPECT_EQ(close_test_log(), (lines{rem("LIBPATH=."), add("LIBPATH=.;V;")}));
  EXPECT_EQ(read_file(host("C:\\CONFIG.SYS")), before);
  EXPECT_FALSE(fs::exists(host("C:\\CONFIG.$$$")));

  status.attrFile = FILE_NORMAL;
  DosSetPathInfo("C:\\CONFIG.SYS", FIL_STANDARD, &status, sizeof status, 0);
}

TEST_F(ConfigSys, MissingFileChangesAndLogsNothing) {
  (fs::remove)(host("C:\\CONFIG.SYS"));
  config_sys_add_list = header_text("A");
  open_test_log();
  edit_config_sys();
  EXPECT_EQ(close_test_log(), lines{});
  EXPECT_FALSE(fs::exists(host("C:\\CONFIG.SYS")));
}

}  // namespace
