// Reading the install log: its sections, which of them counts, and their records split
// into tag and fields. The reader takes the log as it finds it: a line cut short by a
// kill or a full disk, stray bytes and missing records are skipped or read as absent,
// never trusted. A record may be as long as its line: paths and CONFIG.SYS lines have no
// length the reader could rely on.
#pragma once

#include <string>

enum { LOG_FIELDS_MAX = 4 };

// The whole log in memory.
struct InstallLogText {
  char* text;
  long size;
};

// One section: from its "[NAME]" line up to the next section's line.
struct LogSection {
  long id;            // the byte offset of its "[NAME]" line
  long end;           // the offset just after its last line
  int installation;   // holds <Start>
  int removed;        // holds <Removed>, or a later <Uninstalled>,ID names it
};

// One complete line (ended by LF) of a section, split into its tag and its fields. A
// tag's fields are split by its known arity, so a last field keeps its commas.
struct LogRecord {
  long offset;                         // of the line in the log
  std::string line;                    // the line without CR LF, fields cut apart
  const char* text;                    // line's characters
  const char* tag;                     // "<FileInst>", or the whole "[NAME]" line
  int field_count;
  const char* fields[LOG_FIELDS_MAX];
};

// Reads the log file; 0 when there is none or it cannot be read (log->text is null).
int read_install_log(const char* path, InstallLogText* log);
void free_install_log(InstallLogText* log);

// The most recent installation section that is not removed; 0 when there is none.
int find_current_installation(const InstallLogText* log, LogSection* section);
// The section whose "[NAME]" line starts at `id`; 0 when no section starts there.
int find_log_section(const InstallLogText* log, long id, LogSection* section);

// Reads the record at *position (start with section->id) and moves past it; 0 at the
// section's end. Lines that are not whole records (cut short, too long, no tag) are
// passed over.
int next_log_record(const InstallLogText* log, const LogSection* section, long* position, LogRecord* record);

// Whether a record has this tag ("<FileInst>") and at least `fields` fields.
int log_record_is(const LogRecord* record, const char* tag, int fields);
