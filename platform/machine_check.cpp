// What makes a machine unusable, found before anything runs on it: machine.ini's
// sections, keys and values, and the host folders its drives name.
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <map>
#include <sstream>

#include "platform/machine.h"
#include "platform/machine_state.h"

namespace os2::detail {
namespace {

// A section's known key: the marker "letters" stands for drive-letter keys, and any other value is
// the single key the section allows.
struct KnownSection {
  const char* name;
  const char* keys;  // "letters": drive letters; otherwise the one key there is
};
const KnownSection known_sections[] = {
    {"system", "boot_drive"}, {"drives", "letters"}, {"free_space_mb", "letters"},
    {"modules", "loaded"},    {"pci", "source"},
};

// Case-insensitive lookup in known_sections; nullptr for an unknown section.
const KnownSection* find_section(const std::string& name) {
  for (const auto& s : known_sections)
    if (strcasecmp(s.name, name.c_str()) == 0) return &s;
  return nullptr;
}

std::string at_line(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// Drive folders of the machine: letter -> line of its [drives] key.
using DriveLines = std::map<char, int>;

// Empty means the default folder, which loading creates. A relative value is joined to the machine
// directory. stat follows links, so a link to a folder passes.
std::string check_drive(const std::string& dir, char letter, const std::string& value, int line) {
  if (value.empty()) return "";  // <machine>/<letter>, made on loading
  std::string host = value[0] == '/' ? value : dir + "/" + value;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0)
    return at_line(line, std::string("drive ") + letter + ": names the host folder " + host + ", which does not exist");
  if (!S_ISDIR(st.st_mode))
    return at_line(line, std::string("drive ") + letter + ": names " + host + ", which is not a folder");
  return "";
}

std::string check_key(const std::string& dir, const IniSection& s, const KnownSection& known, size_t i,
                      DriveLines& drives) {
  // For [free_space_mb], a letter passes only if [drives] was already recorded in `drives`, which
  // holds because machine_problem checks [drives] first. The value may have at most 9 digits, so
  // it stays below 10^9.
  const auto& [key, value] = s.keys[i];
  int line = s.key_lines[i];
  std::string section = std::string("[") + known.name + "]";
  if (std::string(known.keys) == "letters") {
    auto letter = ini_drive_letter(key);
    if (!letter) return at_line(line, "\"" + key + "\" in " + section + " is not a drive letter (A to Z)");
    if (strcasecmp(known.name, "drives") == 0) {
      drives[*letter] = line;
      return check_drive(dir, *letter, value, line);
    }
    if (!drives.count(*letter))
      return at_line(line, std::string("drive ") + *letter + ": in " + section + " is not in [drives] above");
    bool digits = !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return at_line(line, "free space \"" + value + "\" is not a number of megabytes");
    return "";
  }
  if (strcasecmp(key.c_str(), known.keys) != 0)
    return at_line(line, "unknown key \"" + key + "\" in " + section + " (known: " + known.keys + ")");
  if (strcasecmp(known.keys, "source") == 0 && value.empty())
    return at_line(line, "source is empty (sysfs, none or a file of PCI functions)");
  // Entries are split on commas and trimmed; blank ones are skipped. An entry with ':' as its
  // second character and more than two characters is a full path that must name at least one
  // component, as in "C:\QVX\QVXPMI.DLL". Anything else must be a valid base name, so "C:" alone
  // fails because ':' is forbidden.
  if (strcasecmp(known.keys, "loaded") == 0) {
    std::stringstream list(value);
    for (std::string entry; std::getline(list, entry, ',');) {
      size_t a = entry.find_first_not_of(" \t"), b = entry.find_last_not_of(" \t");
      if (a == std::string::npos) continue;
      entry = entry.substr(a, b - a + 1);
      char drive;
      std::vector<std::string> names;
      bool path = entry.size() > 2 && entry[1] == ':';
      if (path ? split_os2_path(entry.c_str(), entry[0], {}, drive, names, 0) != 0 || names.empty()
               : !valid_name(entry, false))
        return at_line(line, "\"" + entry + "\" is not a module name or a full OS/2 path");
    }
  }
  return "";
}

}  // namespace

// "c" and "c:" both give 'C'; "cc", "1" and "c:x" give nullopt.
std::optional<char> ini_drive_letter(const std::string& key) {
  if (key.empty() || key.size() > 2 || !std::isalpha(static_cast<unsigned char>(key[0]))) return std::nullopt;
  if (key.size() == 2 && key[1] != ':') return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
}

// Returns the problem with the smallest line number, not the first found; first_line starts above
// any real line. An unknown section is reported once and its keys are not checked. An empty result
// means the machine is usable.
std::string machine_problem(const std::string& dir, const std::vector<IniSection>& ini) {
  DriveLines drives;
  // [drives] first, wherever it stands, so that the other sections can refer to it.
  std::vector<const IniSection*> order;
  for (const auto& s : ini)
    if (strcasecmp(s.name.c_str(), "drives") == 0) order.push_back(&s);
  for (const auto& s : ini)
    if (strcasecmp(s.name.c_str(), "drives") != 0) order.push_back(&s);
  std::string first;
  int first_line = 1 << 30;
  auto note = [&](const std::string& problem, int line) {
    if (!problem.empty() && line < first_line) first = problem, first_line = line;
  };
  for (const IniSection* s : order) {
    const KnownSection* known = find_section(s->name);
    if (!known) {
      note(at_line(s->line, "unknown section [" + s->name + "] (known: [system], [drives], [free_space_mb], [modules], [pci])"),
           s->line);
      continue;
    }
    for (size_t i = 0; i < s->keys.size(); ++i) note(check_key(dir, *s, *known, i, drives), s->key_lines[i]);
  }
  if (!first.empty()) return first;
  // The boot drive: the last boot_drive of [system], C when there is none.
  char boot = 'C';
  int boot_line = 0;
  for (const auto& s : ini)
    if (strcasecmp(s.name.c_str(), "system") == 0)
      for (size_t i = 0; i < s.keys.size(); ++i) {
        auto letter = ini_drive_letter(s.keys[i].second);
        if (!letter) return at_line(s.key_lines[i], "boot_drive \"" + s.keys[i].second + "\" is not a drive letter");
        boot = *letter, boot_line = s.key_lines[i];
      }
  // The boot drive must be mapped. The message carries a line only when boot_drive was given, and
  // otherwise explains the default of C.
  if (!drives.count(boot)) {
    std::string what = std::string("the boot drive ") + boot + ": is not in [drives]";
    return boot_line ? at_line(boot_line, what) : what + " (boot_drive = C when [system] gives none)";
  }
  return "";
}

}  // namespace os2::detail
