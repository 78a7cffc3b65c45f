// The install log read for the uninstaller. Sections begin with a "[NAME]" line; a
// section's ID is the byte offset of that line. A section counts as removed when it
// holds <Removed> or when a later <Uninstalled>,ID names it; the most recent
// installation section (one with <Start>) that is not removed is the one to undo.
#include "uninstall/uninstall_plan.h"

#include "core/state.h"
#include "install/text_case.h"
#include "uninstall/file_ops.h"
#include "platform/os2.h"
#include "platform/crt.h"

UninstallPlan uninstall_plan;
const char uninstaller_file_name[] = "QVXUNINS.EXE";

namespace {

struct LogLine {
  long offset;
  std::string text;  // without its line end
};

struct Section {
  long id = -1;
  size_t first = 0, end = 0;  // its lines: [first, end)
  bool installation = false, removed = false;
  long uninstall_of = -1;     // <Uninstall>,ID
  long uninstalled = -1;      // <Uninstalled>,ID
};

// The log's lines; no log is a log without lines.
bool read_log_lines(std::vector<LogLine>& lines) {
  std::string text;
  if (!file_exists(install_log_path)) return true;
  if (!read_whole_file(install_log_path, text)) return false;
  uninstall_plan.log_needs_line_end = !text.empty() && text.back() != '\n';
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') stop--;
    lines.push_back({long(start), text.substr(start, stop - start)});
    start = next;
  }
  return true;
}

bool has_tag(const std::string& line, const char* tag) {
  size_t length = strlen(tag);
  return line.compare(0, length, tag) == 0 && (line.size() == length || line[length] == ',');
}

// The record's fields after its tag and comma.
std::string fields_of(const std::string& line) {
  size_t comma = line.find(',');
  return comma == std::string::npos ? "" : line.substr(comma + 1);
}

// Splits off the first field; `rest` keeps what follows its comma.
std::string first_field(std::string fields, std::string& rest) {
  size_t comma = fields.find(',');
  if (comma == std::string::npos) {
    rest.clear();
    return fields;
  }
  rest = fields.substr(comma + 1);
  return fields.substr(0, comma);
}

long number_of(const std::string& text) { return text.empty() ? -1 : strtol(text.c_str(), nullptr, 10); }

std::vector<Section> split_sections(const std::vector<LogLine>& lines) {
  std::vector<Section> sections;
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string& line = lines[i].text;
    if (!line.empty() && line[0] == '[') {
      if (!sections.empty()) sections.back().end = i;
      Section section;
      section.id = lines[i].offset;
      section.first = i;
      sections.push_back(section);
      continue;
    }
    if (sections.empty()) continue;
    Section& section = sections.back();
    if (has_tag(line, "<Start>")) section.installation = true;
    else if (has_tag(line, "<Removed>")) section.removed = true;
    else if (has_tag(line, "<Uninstall>")) section.uninstall_of = number_of(fields_of(line));
    else if (has_tag(line, "<Uninstalled>")) section.uninstalled = number_of(fields_of(line));
  }
  if (!sections.empty()) sections.back().end = lines.size();
  return sections;
}

UndoFile& file_entry(const std::string& path) {
  for (UndoFile& file : uninstall_plan.files)
    if (compare_no_case(file.path.c_str(), path.c_str()) == 0) return file;
  uninstall_plan.files.push_back(UndoFile{});
  uninstall_plan.files.back().path = path;
  return uninstall_plan.files.back();
}

void take_installation_record(const std::string& line, const std::string* next_line) {
  std::string rest, fields = fields_of(line);
  if (has_tag(line, "<NewDir>")) {
    uninstall_plan.new_dirs.push_back(fields);
  } else if (has_tag(line, "<FileInst>")) {
    file_entry(fields);
  } else if (has_tag(line, "<FileSaved>")) {
    std::string backup = first_field(fields, rest);
    UndoFile& file = file_entry(rest);
    // A file replaced twice in one run: the first backup holds the version of before.
    if (file.backup.empty()) file.backup = backup;
  } else if (has_tag(line, "<FileSum>")) {
    std::string size = first_field(fields, rest);
    std::string crc = first_field(rest, rest);
    UndoFile& file = file_entry(rest);
    file.summed = true;
    file.size = strtoul(size.c_str(), nullptr, 10);
    file.crc = strtoul(crc.c_str(), nullptr, 16);
  } else if (has_tag(line, "<WPSNew>")) {
    uninstall_plan.wps_new_ids.push_back(fields);
  } else if (has_tag(line, "<CFSaved>")) {
    ConfigEdit edit;
    edit.backup = first_field(fields, edit.config_path);
    uninstall_plan.config_edits.push_back(edit);
  } else if (has_tag(line, "<CFDone>")) {
    if (!uninstall_plan.config_edits.empty()) uninstall_plan.config_edits.back().done = true;
  } else if (has_tag(line, "<CFIndex>") && next_line != nullptr && !uninstall_plan.config_edits.empty()) {
    // The index and its line change are one write: the change is the next line.
    bool added = has_tag(*next_line, "<CFAddLine>");
    if (!added && !has_tag(*next_line, "<CFRemLine>")) return;
    ConfigChange change;
    change.index = number_of(fields);
    change.added = added;
    first_field(fields_of(*next_line), change.line);
    if (change.index >= 0) uninstall_plan.config_edits.back().changes.push_back(change);
  }
}

void take_uninstallation_record(const std::string& line) {
  std::string fields = fields_of(line);
  if (has_tag(line, "<FileRestored>")) uninstall_plan.restored_files.push_back(fields);
  else if (has_tag(line, "<CFSaved>")) uninstall_plan.config_undo_backup = first_field(fields, fields);
  else if (has_tag(line, "<CFDone>")) uninstall_plan.config_undo_done = true;
}

// The directory that holds the uninstaller's copy, else the first installed file.
std::string product_directory() {
  std::string chosen;
  for (const UndoFile& file : uninstall_plan.files)
    if (chosen.empty() || is_uninstaller_copy(file.path)) chosen = file.path;
  size_t slash = chosen.find_last_of('\\');
  return slash == std::string::npos ? chosen : chosen.substr(0, slash);
}

}  // namespace

bool is_uninstaller_copy(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return compare_no_case(path.c_str() + (slash == std::string::npos ? 0 : slash + 1), uninstaller_file_name) == 0;
}

int read_uninstall_plan() {
  uninstall_plan = UninstallPlan{};
  std::vector<LogLine> lines;
  if (!read_log_lines(lines)) return PLAN_LOG_UNREADABLE;
  std::vector<Section> sections = split_sections(lines);

  const Section* target = nullptr;
  for (size_t i = sections.size(); i-- > 0 && target == nullptr;) {
    const Section& candidate = sections[i];
    if (!candidate.installation || candidate.removed) continue;
    bool uninstalled = false;
    for (size_t later = i + 1; later < sections.size(); later++)
      if (sections[later].uninstalled == candidate.id) uninstalled = true;
    if (!uninstalled) target = &candidate;
  }
  if (target == nullptr) return PLAN_NOTHING_INSTALLED;

  uninstall_plan.section_id = target->id;
  const std::string& header = lines[target->first].text;
  size_t close = header.find(']');
  uninstall_plan.product_name = header.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  for (size_t i = target->first + 1; i < target->end; i++) {
    const std::string& line = lines[i].text;
    if (has_tag(line, "<Version>") && uninstall_plan.product_version.empty()) uninstall_plan.product_version = fields_of(line);
    take_installation_record(line, i + 1 < target->end ? &lines[i + 1].text : nullptr);
  }
  for (const Section& section : sections) {
    if (section.uninstall_of != target->id) continue;
    for (size_t i = section.first + 1; i < section.end; i++) take_uninstallation_record(lines[i].text);
  }
  uninstall_plan.product_directory = product_directory();
  return PLAN_READY;
}
