// machine.ini: a small INI dialect ([section], key = value, ';' comments).
#include <strings.h>

#include <sstream>

#include "platform/machine.h"
#include "platform/machine_state.h"

namespace os2::detail {
namespace {

// Strips spaces, tabs, CR and LF from both ends, so CRLF files parse like LF ones; an all-blank
// line gives an empty string.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A ';' after a blank starts a comment; a ';' inside a word (a host path) does not.
std::string strip_comment(const std::string& value) {
  // Starts at 1, so only a ';' with a character before it is tested. Example: " /a;b ; host" keeps
  // the ';' after 'a', cuts at the one after the blank, and the caller's trim gives "/a;b".
  for (size_t i = 1; i < value.size(); ++i)
    if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) return value.substr(0, i);
  return value;
}

}  // namespace

// Bad lines are skipped and parsing goes on; only the first problem reaches `error`, which may be
// null. Sections keep file order, and a repeated [name] gives a second section rather than
// merging.
std::vector<IniSection> parse_ini(const std::string& text, std::string* error) {
  std::vector<IniSection> sections;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto complain = [&](const std::string& what) {
    if (error && error->empty()) *error = "line " + std::to_string(number) + ": " + what;
  };
  while (std::getline(in, line)) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t end = line.find(']');
      // After ']' only blanks or a comment may follow, so "[a] x" is refused; "[ drives ]" gives
      // the name "drives".
      std::string rest = end == std::string::npos ? "" : trim(line.substr(end + 1));
      if (end == std::string::npos || (!rest.empty() && rest[0] != ';' && rest[0] != '#')) {
        complain("\"" + line + "\" is not a [section] line");
        continue;
      }
      sections.push_back({trim(line.substr(1, end - 1)), number, {}, {}});
      continue;
    }
    size_t eq = line.find('=');
    // A line with no '=' or an empty key ("= x") is refused.
    std::string key = eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (key.empty()) {
      complain("\"" + line + "\" is neither a [section] nor a key = value line");
      continue;
    }
    if (sections.empty()) {
      complain("\"" + key + "\" comes before the first [section]");
      continue;
    }
    std::string value = trim(strip_comment(line.substr(eq + 1)));
    // "key =;" leaves the value ";", because strip_comment never tests index 0; this makes it
    // empty like "key = ;".
    if (value.size() == 1 && value[0] == ';') value.clear();
    sections.back().keys.emplace_back(key, value);
    sections.back().key_lines.push_back(number);
  }
  return sections;
}

}  // namespace os2::detail

namespace os2 {

// Joins the keys of every section of that name, compared case-insensitively, in file order. It
// takes the machine lock, and the first call loads the machine.
std::vector<std::pair<std::string, std::string>> ini_section(const std::string& section) {
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& s : detail::machine().ini)
    if (strcasecmp(s.name.c_str(), section.c_str()) == 0) keys.insert(keys.end(), s.keys.begin(), s.keys.end());
  return keys;
}

// Nullopt only when the key is absent; a key present with no value gives an empty string.
std::optional<std::string> ini_value(const std::string& section, const std::string& key) {
  std::optional<std::string> found;
  for (const auto& [k, v] : ini_section(section))
    if (strcasecmp(k.c_str(), key.c_str()) == 0) found = v;  // the last one counts
  return found;
}

}  // namespace os2
