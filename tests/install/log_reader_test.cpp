// Reading the install log: which section counts, records and their fields, damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "install/log_reader.h"
#include "platform/machine.h"

namespace {

// A drive-letter path inside the emulated machine; os2::host_path maps it to a host file.
const char* const log_path = "C:\\OS2\\INSTALL\\READER.LOG";

// Maps the log path to the host, makes its directories and writes the text in binary, truncating,
// so CR LF pairs and zero bytes reach the file exactly as given.
void write_log(const std::string& text) {
  auto host = os2::host_path(log_path);
  ASSERT_TRUE(host.has_value());
  std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
  std::ofstream(*host, std::ios::binary | std::ios::trunc) << text;
}

// A literal with its zero bytes.
template <size_t N>
std::string bytes(const char (&text)[N]) {
  // N - 1 drops only the literal's final terminator; building with an explicit length keeps any
  // embedded zero bytes, where the const char* constructor would stop at the first one.
  return std::string(text, N - 1);
}

// A section header, a Version record and Start, followed by the caller's body.
std::string section(const std::string& body) { return "[Quorvix]\r\n<Version>,1.0\r\n<Start>\r\n" + body; }

// The records of the section that counts, as "TAG|field|field".
std::vector<std::string> current_records(const std::string& text, long* id = nullptr) {
  // Returns "(no log)" if the file cannot be read and "(none)" if no section counts; otherwise
  // walks the section from its own offset, so its header, Version and Start come out as records
  // too. Each record becomes its tag and fields joined with '|'.
  write_log(text);
  InstallLogText log;
  std::vector<std::string> records;
  if (!read_install_log(log_path, &log)) return {"(no log)"};
  LogSection found;
  if (find_current_installation(&log, &found)) {
    if (id != nullptr) *id = found.id;
    // next_log_record advances position past each record it returns and stops at the section's
    // end.
    long position = found.id;
    LogRecord record;
    while (next_log_record(&log, &found, &position, &record)) {
      std::string line = record.tag;
      for (int i = 0; i < record.field_count; i++) line += std::string("|") + record.fields[i];
      records.push_back(line);
    }
  } else {
    records.push_back("(none)");
  }
  free_install_log(&log);
  return records;
}

}  // namespace

// FileSaved splits into two fields and FileSum into three, and each last field keeps its commas;
// WPSProgramAdd comes back with its whole remainder as one field.
TEST(LogReader, FieldsFollowEachTagsArityAndALastFieldKeepsItsCommas) {
  std::string text = section(
      "<FileSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK,C:\\A,B.TXT\r\n"
      "<FileInst>,C:\\QVX\\ONE,TWO.DLL\r\n"
      "<FileSum>,12,0A1B2C3D,C:\\QVX\\ONE,TWO.DLL\r\n"
      "<CFAddLine>,C:\\CONFIG.SYS,SET A=1,2\r\n"
      "<WPSProgramAdd>,Setup,C:\\QVX\\setup.cmd,,<QVX>\r\n"
      "<End>\r\n");
  EXPECT_EQ(current_records(text),
            (std::vector<std::string>{"[Quorvix]", "<Version>|1.0", "<Start>",
                                      "<FileSaved>|C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK|C:\\A,B.TXT",
                                      "<FileInst>|C:\\QVX\\ONE,TWO.DLL", "<FileSum>|12|0A1B2C3D|C:\\QVX\\ONE,TWO.DLL",
                                      "<CFAddLine>|C:\\CONFIG.SYS|SET A=1,2",
                                      "<WPSProgramAdd>|Setup,C:\\QVX\\setup.cmd,,<QVX>", "<End>"}));
}

TEST(LogReader, TheMostRecentInstallationThatIsNotRemovedCounts) {
  std::string first = section("<FileInst>,C:\\FIRST\r\n<End>\r\n");
  std::string second = section("<FileInst>,C:\\SECOND\r\n<End>\r\n");
  std::string third = section("<FileInst>,C:\\THIRD\r\n<Removed>\r\n<End>\r\n");
  // Sections are named by their byte offset, so the second section's id is the length of the first
  // section's text.
  std::string second_id = std::to_string(first.size());
  struct Case {
    const char* name;
    std::string log;
    std::string expected_file;
  } cases[] = {
      {"the last of two", first + second, "C:\\SECOND"},
      {"a removed one is passed over", first + second + third, "C:\\SECOND"},
      {"an uninstalled one is passed over",
       first + second + "[Quorvix]\r\n<Version>,1.0\r\n<Uninstall>," + second_id + "\r\n<Uninstalled>," + second_id +
           "\r\n<End>\r\n",
       "C:\\FIRST"},
      {"an unfinished uninstallation removes nothing",
       first + second + "[Quorvix]\r\n<Version>,1.0\r\n<Uninstall>," + second_id + "\r\n", "C:\\SECOND"},
      {"an uninstallation of another id removes nothing",
       first + second + "[Quorvix]\r\n<Version>,1.0\r\n<Uninstalled>,1" + second_id + "\r\n<End>\r\n", "C:\\SECOND"},
      {"a killed run counts", first + section("<FileInst>,C:\\KILLED\r\n<FileI"), "C:\\KILLED"},
      {"only removed ones", third, ""},
      {"no installation section", "[Quorvix]\r\n<Version>,1.0\r\n<End>\r\n", ""},
      {"empty", "", ""},
      {"damaged", bytes("\0\0[\r\n<Start>\n\xff,,,\r\n") + std::string(5000, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> records = current_records(c.log);
    std::string file;
    for (const std::string& r : records)
      if (r.rfind("<FileInst>|", 0) == 0) file = r.substr(11);
    EXPECT_EQ(file, c.expected_file);
  }
}

// Looking up a section works only by the exact offset of its first line: one byte later falls
// inside the header, and an offset equal to the log's size is past the end.
TEST(LogReader, ASectionIsNamedByTheOffsetOfItsFirstLine) {
  std::string first = section("<End>\r\n");
  long id = -1;
  current_records(first + section("<Section>," + std::to_string(first.size()) + "\r\n<End>\r\n"), &id);
  EXPECT_EQ(id, (long)first.size());
  InstallLogText log;
  // Rereads the file that current_records just wrote.
  ASSERT_TRUE(read_install_log(log_path, &log));
  LogSection found;
  EXPECT_TRUE(find_log_section(&log, id, &found));
  EXPECT_FALSE(find_log_section(&log, id + 1, &found));
  EXPECT_FALSE(find_log_section(&log, log.size, &found));
  free_install_log(&log);
}

// Dropped: a line with no tag, a record holding a zero byte, an empty line, and a last line with
// no CR LF; records on each side still come through.
TEST(LogReader, LinesThatAreNotWholeRecordsArePassedOver) {
  std::string text = section(std::string("<FileInst>,C:\\A\r\n") + "garbage line\r\n" +
                             bytes("<FileInst>,C:\\Z\0ERO\r\n") + "\r\n<FileInst>,C:\\B\r\n<FileInst>,C:\\CUT");
  EXPECT_EQ(current_records(text), (std::vector<std::string>{"[Quorvix]", "<Version>|1.0", "<Start>",
                                                             "<FileInst>|C:\\A", "<FileInst>|C:\\B"}));
}

// The path grows 201 characters a step from 6 until it reaches 3000: 6 + 15 × 201 gives 3021
// characters; the line ends in ",X" so the comma must stay inside the last field.
TEST(LogReader, LongRecordsAreReadWhole) {
  // A deep path and a CONFIG.SYS line of several kilobytes, beside a short record.
  std::string path = "C:\\QVX";
  while (path.size() < 3000) path += "\\" + std::string(200, 'D');
  std::string line = "LIBPATH=.;C:\\OS2\\DLL;" + std::string(5000, 'L') + ",X";
  std::string text = section("<FileSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK," + path + "\r\n<CFAddLine>,C:\\CONFIG.SYS," +
                             line + "\r\n<FileInst>,C:\\B\r\n");
  EXPECT_EQ(current_records(text),
            (std::vector<std::string>{"[Quorvix]", "<Version>|1.0", "<Start>",
                                      "<FileSaved>|C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK|" + path,
                                      "<CFAddLine>|C:\\CONFIG.SYS|" + line, "<FileInst>|C:\\B"}));
}

// A failed read leaves text null, and asking that empty log for its current installation returns
// false without further calls.
TEST(LogReader, AMissingLogReadsAsNone) {
  InstallLogText log;
  EXPECT_FALSE(read_install_log("C:\\OS2\\INSTALL\\NONE.LOG", &log));
  EXPECT_EQ(log.text, nullptr);
  LogSection found;
  EXPECT_FALSE(find_current_installation(&log, &found));
}
