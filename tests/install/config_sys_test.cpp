// CONFIG.SYS editing: the add, SET and list rules against files, with the resulting
// file byte for byte and the install log records, the missing file, and the one-step
// replacement.
#include <gtest/gtest.h>

#include "engine_support.h"
#include "install/config_sys.h"
#include "core/state.h"

using namespace enginetest;
using lines = std::vector<std::string>;

namespace {

// One table row. The three rule fields are the setup header strings, and null or empty means that
// no rule of that kind applies.
struct ConfigCase {
  const char* what;
  std::string before;    // CONFIG.SYS as found
  const char* add_list;  // field 10
  const char* triples;   // field 8
  const char* pairs;     // field 9
  std::string after;     // CONFIG.SYS afterwards, byte for byte
  lines changes;         // the change records of the install log
};

// Lets gtest name a failing parameter by its description instead of dumping the struct's bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.what; }

// Builds a change record the way checked_edit_log joins it: the index record, a bar, then the line
// record.
std::string rem(int index, const std::string& line) {
  return "<CFIndex>," + std::to_string(index) + "|<CFRemLine>,C:\\CONFIG.SYS," + line;
}
std::string add(int index, const std::string& line) {
  return "<CFIndex>," + std::to_string(index) + "|<CFAddLine>,C:\\CONFIG.SYS," + line;
}

// SetUp sets user_path to C:\ABC, so %USERPATH% in the rules expands to C:\ABC. It also deletes
// any earlier backup directory, so each case starts with CONFIG.000 free.
class ConfigSys : public ::testing::TestWithParam<ConfigCase> {
 protected:
  void SetUp() override {
    strcpy(user_path, "C:\\ABC");
    strcpy(config_sys_path, "C:\\CONFIG.SYS");
    std::error_code ignored;
    fs::remove_all(host("C:\\OS2\\INSTALL\\QVXSAVE"), ignored);
    fs::create_directories(host("C:\\OS2\\INSTALL"));
  }
  void TearDown() override {
    // Clears the rule lists so that later tests in the process see no rules. It also restores the
    // user path to C:\QVX.
    config_sys_add_list = config_sys_triple_list = config_sys_pair_list = nullptr;
    strcpy(user_path, "C:\\QVX");
  }
};

// The log of an edit: the backup directory made, "<CFSaved>" naming a backup that holds
// CONFIG.SYS as it was, the change records (each "<CFIndex>" joined to its line), then
// "<CFDone>". Returns the change records.
lines checked_edit_log(const lines& log, const std::string& before) {
  // An empty log means no edit took place, so no change records are returned and the structure
  // checks are skipped.
  if (log.empty()) return {};
  EXPECT_EQ(log.front(), "<NewDir>,C:\\OS2\\INSTALL\\QVXSAVE");
  EXPECT_GE(log.size(), 3u);
  // With fewer than three lines, the raw log is returned so that the comparison with the expected
  // changes shows it.
  if (log.size() < 3) return log;
  const std::string saved = "<CFSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.000,C:\\CONFIG.SYS";
  EXPECT_EQ(log[1], saved);
  EXPECT_EQ(read_file(host("C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.000")), before);
  EXPECT_EQ(log.back(), "<CFDone>,C:\\CONFIG.SYS");
  lines changes;
  for (size_t i = 2; i + 1 < log.size(); i += 2) changes.push_back(log[i] + "|" + log[i + 1]);
  return changes;
}

TEST_P(ConfigSys, RulesChangeTheFileAndLogEveryChange) {
  const ConfigCase& c = GetParam();
  write_file(host("C:\\CONFIG.SYS"), c.before);
  config_sys_add_list = header_text(c.add_list);
  config_sys_triple_list = header_text(c.triples);
  config_sys_pair_list = header_text(c.pairs);

  open_test_log();
  // Applies the add list, then the SET triples, then the list pairs, all to the one file.
  edit_config_sys();
  EXPECT_EQ(checked_edit_log(close_test_log(), c.before), c.changes);
  EXPECT_EQ(read_file(host("C:\\CONFIG.SYS")), c.after);
  // The temporary new file must not outlive a finished edit.
  EXPECT_FALSE(fs::exists(host("C:\\CONFIG.$$$")));
  if (c.changes.empty()) {
    // An edit with no changes must not even create the backup directory.
    EXPECT_FALSE(fs::exists(host("C:\\OS2\\INSTALL\\QVXSAVE")));
  }
}

using namespace std::string_literals;

// Field order is what, before, add list, triples, pairs, after, changes. Triples are
// NAME,VALUE,MODE and pairs are KEY,VALUE. Indices are line positions at the time of the change.
// In the second row, both copies at the top are removed at index 0, the later one at index 1, and
// A=1 is added at index 1, leaving "B", "A=1". The s suffix keeps embedded zero bytes in the
// string.
const ConfigCase config_cases[] = {
    {"add_replaces_equal_line_in_any_case", "device=C:\\OS2\\abc.sys\r\nREM x\r\n",
     "DEVICE=%BOOTDRIVE%:\\OS2\\ABC.SYS", nullptr, nullptr, "REM x\r\nDEVICE=C:\\OS2\\ABC.SYS\r\n",
     {rem(0, "device=C:\\OS2\\abc.sys"), add(1, "DEVICE=C:\\OS2\\ABC.SYS")}},
    {"add_removes_every_copy_also_consecutive", "A=1\r\na=1\r\nB\r\nA=1\r\n", "A=1", "", "", "B\r\nA=1\r\n",
     {rem(0, "A=1"), rem(0, "a=1"), rem(1, "A=1"), add(1, "A=1")}},
    {"empty_item_between_commas_removes_empty_lines", "X\r\n\r\nY\r\n\r\n", "A,,B", nullptr, nullptr,
     "X\r\nY\r\nA\r\n\r\nB\r\n", {add(4, "A"), rem(1, ""), rem(2, ""), add(3, ""), add(4, "B")}},
    {"trailing_comma_adds_nothing_more", "X\r\n", "A,B,", nullptr, nullptr, "X\r\nA\r\nB\r\n",
     {add(1, "A"), add(2, "B")}},
    {"list_rule_appends_to_the_line", "LIBPATH=.;C:\\OS2\\DLL\r\n", nullptr, nullptr, "LIBPATH,%USERPATH%\\DLL",
     "LIBPATH=.;C:\\OS2\\DLL;C:\\ABC\\DLL;\r\n",
     {rem(0, "LIBPATH=.;C:\\OS2\\DLL"), add(0, "LIBPATH=.;C:\\OS2\\DLL;C:\\ABC\\DLL;")}},
    {"list_rule_value_present_in_any_case_changes_nothing", "libpath=.;c:\\abc\\dll\\sub;\r\n", nullptr, nullptr,
     "LIBPATH,%USERPATH%\\DLL", "libpath=.;c:\\abc\\dll\\sub;\r\n", {}},
    {"list_rule_on_empty_list", "KEY=\r\n", nullptr, nullptr, "KEY,V", "KEY=;V;\r\n",
     {rem(0, "KEY="), add(0, "KEY=;V;")}},
    {"list_rule_line_with_blanks_and_trailing_semicolon", "LIBPATH = .;X;\r\n", nullptr, nullptr, "LIBPATH,V",
     "LIBPATH = .;X;V;\r\n", {rem(0, "LIBPATH = .;X;"), add(0, "LIBPATH = .;X;V;")}},
    {"list_rule_without_line_appends_one", "REM\r\n", nullptr, nullptr, "DPATH,%USERPATH%",
     "REM\r\nDPATH=C:\\ABC;\r\n", {add(1, "DPATH=C:\\ABC;")}},
    {"list_rule_needs_the_key_at_line_start", "SET LIBPATH=X\r\n", nullptr, nullptr, "LIBPATH,V",
     "SET LIBPATH=X\r\nLIBPATH=V;\r\n", {add(1, "LIBPATH=V;")}},
    {"set_rule_mode_1_replaces_first_in_place", "SET ABC_HOME=E:\\OLD\r\nREM\r\nset abc_home=F:\r\n", nullptr,
     "ABC_HOME,%USERPATH%,1", nullptr, "SET ABC_HOME=C:\\ABC\r\nREM\r\nset abc_home=F:\r\n",
     {rem(0, "SET ABC_HOME=E:\\OLD"), add(0, "SET ABC_HOME=C:\\ABC")}},
    {"set_rule_mode_0_keeps_existing", "SET ABC_HOME=E:\\OLD\r\n", nullptr, "ABC_HOME,%USERPATH%,0", nullptr,
     "SET ABC_HOME=E:\\OLD\r\n", {}},
    {"set_rule_appends_when_missing_in_both_modes", "REM\r\n", nullptr, "A,1,0,B,2,1", nullptr,
     "REM\r\nSET A=1\r\nSET B=2\r\n", {add(1, "SET A=1"), add(2, "SET B=2")}},
    {"set_found_anywhere_in_a_line", "REM SET ABC=1\r\n", nullptr, "ABC,2,0", nullptr, "REM SET ABC=1\r\n", {}},
    {"set_name_matched_with_blanks_left_out", "set  path = x\r\n", nullptr, "PATH,Y,1", nullptr, "SET PATH=Y\r\n",
     {rem(0, "set  path = x"), add(0, "SET PATH=Y")}},
    {"incomplete_trailing_groups_are_ignored", "REM\r\n", nullptr, "A,1,1,B,2", "K,V,X",
     "REM\r\nSET A=1\r\nK=V;\r\n", {add(1, "SET A=1"), add(2, "K=V;")}},
    {"trailing_comma_after_complete_groups", "REM\r\n", nullptr, "A,1,1,", "K,V,", "REM\r\nSET A=1\r\nK=V;\r\n",
     {add(1, "SET A=1"), add(2, "K=V;")}},
    {"rules_apply_add_then_set_then_list", "REM\r\n", "LIBPATH=.", "Q,1,1", "LIBPATH,W",
     "REM\r\nLIBPATH=.;W;\r\nSET Q=1\r\n",
     {add(1, "LIBPATH=."), add(2, "SET Q=1"), rem(1, "LIBPATH=."), add(1, "LIBPATH=.;W;")}},
    {"last_line_without_line_end_gets_one_before_an_added_line", "A\r\nB", nullptr, nullptr, "K,V",
     "A\r\nB\r\nK=V;\r\n", {add(2, "K=V;")}},
    {"end_of_file_character_stays_at_the_end", "A\r\nB\r\n\x1A", nullptr, nullptr, "K,V",
     "A\r\nB\r\nK=V;\r\n\x1A", {add(2, "K=V;")}},
    {"each_line_keeps_its_own_line_end", "A\nB\r\nC\n", nullptr, nullptr, "K,V", "A\nB\r\nC\nK=V;\r\n",
     {add(3, "K=V;")}},
    {"lone_cr_and_zero_bytes_stay_and_such_lines_are_never_changed",
     "REM a\rb\r\nSET X=1\0\r\nC\n\r\nLAST\x1A"s, nullptr, "X,2,1", nullptr,
     "REM a\rb\r\nSET X=1\0\r\nC\n\r\nLAST\r\nSET X=2\r\n\x1A"s, {add(5, "SET X=2")}},
    {"without_changes_the_file_is_not_touched", "SET A=0\nLIBPATH=X;\r\nD\0\rC\x1A\x1A"s, nullptr, "A,1,0",
     "LIBPATH,x", "SET A=0\nLIBPATH=X;\r\nD\0\rC\x1A\x1A"s, {}},
    {"empty_fields_change_nothing", "A\r\n", "", "", "", "A\r\n", {}},
};

// Each description becomes the test name, so it must consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigSys, ::testing::ValuesIn(config_cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ConfigSys, LongLinesStayWhole) {
  // A 9009-character line must come through in one piece, with no split or truncation.
  std::string long_line = "SET LONG=" + std::string(9000, 'x');
  write_file(host("C:\\CONFIG.SYS"), "A\r\n" + long_line + "\r\nB\r\n");
  config_sys_pair_list = header_text("K,V");
  open_test_log();
  edit_config_sys();
  close_test_log();
  EXPECT_EQ(crlf_lines(read_file(host("C:\\CONFIG.SYS"))), (lines{"A", long_line, "B", "K=V;"}));
}

TEST_F(ConfigSys, MissingFileChangesAndLogsNothing) {
  (fs::remove)(host("C:\\CONFIG.SYS"));
  config_sys_add_list = header_text("A");
  open_test_log();
  edit_config_sys();
  // Without CONFIG.SYS there is no backup, no directory and no log record, and the file is not
  // created.
  EXPECT_EQ(close_test_log(), lines{});
  EXPECT_FALSE(fs::exists(host("C:\\CONFIG.SYS")));
}

// Backups already there, whole or cut short by a kill (only the copy's temporary is
// there, and an earlier section of the log names the backup), are never overwritten.
TEST_F(ConfigSys, BackupTakesTheFirstNameNoEarlierBackupHolds) {
  fs::create_directories(host("C:\\OS2\\INSTALL\\QVXSAVE"));
  write_file(host("C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.000"), "an earlier run's CONFIG.SYS");
  // Stands for a backup copy that was cut short: only its ~CPY temporary exists, so CONFIG.001 is
  // also taken.
  write_file(host("C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.001~CPY"), "a copy cut short");
  write_file(host("C:\\CONFIG.SYS"), "REM x\r\n");
  config_sys_add_list = header_text("A=1");
  open_test_log();
  edit_config_sys();
  lines log = close_test_log();
  ASSERT_FALSE(log.empty());
  // The backup directory already exists, so no <NewDir> record comes first. CONFIG.000 and
  // CONFIG.001 are taken, which leaves CONFIG.002.
  EXPECT_EQ(log.front(), "<CFSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.002,C:\\CONFIG.SYS");
  EXPECT_EQ(read_file(host("C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.000")), "an earlier run's CONFIG.SYS");
  EXPECT_EQ(read_file(host("C:\\OS2\\INSTALL\\QVXSAVE\\CONFIG.002")), "REM x\r\n");
}

}  // namespace
