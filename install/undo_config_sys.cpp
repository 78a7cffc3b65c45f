// Undoing the installation's edit of CONFIG.SYS.
//
// When CONFIG.SYS still reads exactly as the edit left it (its backup with the changes
// replayed forward), the backup is put back whole, byte for byte. Otherwise the changes
// are reversed one by one from the last to the first on the lines as they are now: an
// added line is removed where it still reads as written, a removed line is put back at
// its place, a changed line gets its earlier text back unless the user changed it since.
//
// Before CONFIG.SYS is replaced it is copied to a backup named in <CFSaved>; <CFDone>
// follows the replacement. A rerun after a kill between the two sees CONFIG.SYS differ
// from that backup and knows the replacement happened.
#include "install/undo_changes.h"

#include "core/state.h"
#include "install/file_ops.h"
#include "install/save_directory.h"
#include "install/install_log.h"
#include "install/undo_outcome.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

using Lines = std::vector<std::string>;

// Lines as the CONFIG.SYS editing reads them: split after each LF, one CR before it
// dropped, a last line of only the end-of-file character not taken.
Lines split_lines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') end--;
    lines.push_back(text.substr(start, end - start));
    start = next;
  }
  if (!lines.empty() && lines.back() == "\x1A") lines.pop_back();
  return lines;
}

std::string join_lines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The installation's changes replayed on the lines of before; false when they do not fit.
bool replay_forward(const std::vector<ConfigChange>& changes, Lines& lines) {
  for (const ConfigChange& change : changes) {
    size_t at = size_t(change.index);
    if (change.added) {
      if (at > lines.size()) return false;
      lines.insert(lines.begin() + long(at), change.line);
    } else {
      if (at >= lines.size() || lines[at] != change.line) return false;
      lines.erase(lines.begin() + long(at));
    }
  }
  return true;
}

// Where `line` stands: at `index` when it is there, else its nearest copy; -1 when none.
long find_line(const Lines& lines, const std::string& line, long index) {
  long found = -1;
  for (long i = 0; i < long(lines.size()); i++) {
    if (lines[size_t(i)] != line) continue;
    if (found < 0 || labs(i - index) < labs(found - index)) found = i;
  }
  return found;
}

void reverse_changes(const ConfigEdit& edit, Lines& lines) {
  const std::vector<ConfigChange>& changes = edit.changes;
  for (size_t i = changes.size(); i-- > 0;) {
    const ConfigChange& change = changes[i];
    if (!change.added) {
      size_t at = size_t(change.index) < lines.size() ? size_t(change.index) : lines.size();
      lines.insert(lines.begin() + long(at), change.line);
      continue;
    }
    // A changed line is its removal followed by its addition at the same place.
    bool changed_line = i > 0 && !changes[i - 1].added && changes[i - 1].index == change.index;
    long at = find_line(lines, change.line, change.index);
    if (at >= 0) {
      lines.erase(lines.begin() + at);
      continue;
    }
    install_log_printf("<CFKept>,%s,%s\r\n", edit.config_path.c_str(), change.line.c_str());
    report_kept("%s line \"%s\": changed since the installation, kept as it is", edit.config_path.c_str(),
                change.line.c_str());
    if (changed_line) i--;  // the user's version of the line stays
  }
}

// The undo's own backup of CONFIG.SYS, below the installer's backups.
std::string undo_backup_path(long section_id) {
  char directory[CCHMAXPATH];
  save_directory(directory, sizeof directory);
  DosCreateDir(directory, nullptr);
  char name[16];
  snprintf(name, sizeof name, "\\U%07lX.SYS", section_id & 0xFFFFFFFL);
  return directory + std::string(name);
}

// The new contents beside CONFIG.SYS: its name with the extension "UN$".
std::string temporary_path(const std::string& config_path) {
  size_t dot = config_path.find_last_of('.');
  size_t slash = config_path.find_last_of('\\');
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? config_path.substr(0, dot) : config_path;
  return base + ".UN$";
}

const char* cause(APIRET rc) { return rc == ERROR_DISK_FULL ? "the drive is full" : "access denied"; }

// Backs CONFIG.SYS up, then replaces it by `backup` (when given) or by `text`.
bool replace_config(const ConfigEdit& edit, long section_id, const std::string* backup, const std::string& text) {
  const char* config = edit.config_path.c_str();
  std::string saved = undo_backup_path(section_id);
  APIRET rc = DosCopy(config, saved.c_str(), DCPY_EXISTING);
  if (rc != NO_ERROR) {
    report_failure("%s: could not be backed up to %s (%s), left unchanged", config, saved.c_str(), cause(rc));
    return false;
  }
  install_log_printf("<CFSaved>,%s,%s\r\n", saved.c_str(), config);
  std::string temporary = temporary_path(edit.config_path);
  if (backup == nullptr) {
    rc = write_whole_file(temporary.c_str(), text);
    if (rc == NO_ERROR) rc = restore_file(temporary.c_str(), config);
    remove(temporary.c_str());
  } else {
    rc = restore_file(backup->c_str(), config);
  }
  if (rc != NO_ERROR) {
    report_failure("%s: could not be written (%s), left unchanged", config, cause(rc));
    return false;
  }
  install_log_printf("<CFDone>,%s\r\n", config);
  undo_restart_needed = 1;
  return true;
}

// Backups that are no longer needed once CONFIG.SYS reads as before the installation.
void drop_backups(const ConfigEdit& edit, long section_id, const std::string& now) {
  std::string before;
  bool restored = read_whole_file(edit.backup.c_str(), before) && before == now;
  std::string saved = undo_backup_path(section_id);
  if (restored) {
    delete_file(edit.backup.c_str());
    delete_file(saved.c_str());
  } else if (file_exists(saved.c_str())) {
    report_kept("%s: as it stood before the removal, kept in %s", edit.config_path.c_str(), saved.c_str());
  }
}

}  // namespace

void take_config_record(ConfigEditReader* reader, const LogRecord& record) {
  long index = reader->pending_index;
  reader->pending_index = log_record_is(&record, "<CFIndex>", 1) ? strtol(record.fields[0], nullptr, 10) : -1;
  bool added = log_record_is(&record, "<CFAddLine>", 2);
  if (index >= 0 && !reader->edits.empty() && (added || log_record_is(&record, "<CFRemLine>", 2))) {
    reader->edits.back().changes.push_back(ConfigChange{index, added, record.fields[1]});
  } else if (log_record_is(&record, "<CFSaved>", 2)) {
    ConfigEdit edit;
    edit.backup = record.fields[0];
    edit.config_path = record.fields[1];
    reader->edits.push_back(edit);
  } else if (log_record_is(&record, "<CFDone>", 1) && !reader->edits.empty()) {
    reader->edits.back().done = true;
  }
}

void undo_config_edit(const ConfigEdit& edit, const ConfigUndoProgress& earlier, long section_id) {
  const char* config = edit.config_path.c_str();
  remove(temporary_path(edit.config_path).c_str());  // left by a kill while it was written
  std::string now, before, saved;
  if (!read_whole_file(config, now)) {
    report_failure("%s: could not be read, its changes were not undone", config);
    return;
  }
  bool have_before = read_whole_file(edit.backup.c_str(), before);
  // An interrupted removal that replaced CONFIG.SYS: it now differs from its backup.
  bool undone = earlier.done || (!earlier.backup.empty() && read_whole_file(earlier.backup.c_str(), saved) && saved != now);
  if (undone) {
    if (!earlier.done) install_log_printf("<CFDone>,%s\r\n", config);
    drop_backups(edit, section_id, now);
    return;
  }
  // Without <CFDone> the edit took effect exactly when CONFIG.SYS differs from its backup;
  // a backup that is not there was never complete, so CONFIG.SYS was never replaced.
  if (!edit.done && (!have_before || before == now)) {
    if (have_before) delete_file(edit.backup.c_str());
    return;
  }

  Lines lines = split_lines(now);
  Lines expected = split_lines(before);
  bool exact = have_before && replay_forward(edit.changes, expected) && expected == lines;
  if (!exact) reverse_changes(edit, lines);
  std::string text = exact ? before : join_lines(lines);
  if (text != now && !replace_config(edit, section_id, exact ? &edit.backup : nullptr, text)) return;
  drop_backups(edit, section_id, text);
}
