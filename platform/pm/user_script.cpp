// Parser of the headless user script.
#include "platform/pm/user_script.h"

#include <cctype>
#include <sstream>

#include "platform/os2/pm.h"

namespace pm {

namespace {

// Parallel arrays: quoted[i] tells whether words[i] came from double quotes, so a quoted word such
// as "msgbox" or "12" is never taken for a keyword or a dialog id.
struct Tokens {
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

// Words and "quoted texts" (a quoted text runs to the next double quote; no escapes,
// so that paths keep their backslashes).
bool split(const std::string& line, Tokens& out, std::string& why) {
  // A '#' starts a comment only where a token would begin; inside an unquoted word or a quoted
  // text it stays part of the word. Example: window "A # B" press 1 # go gives the four words
  // window, A # B, press and 1.
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      // An empty quoted text "" yields an empty word, and one missing closing quote fails the
      // whole line.
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        why = "unterminated quoted text";
        return false;
      }
      out.words.push_back(line.substr(i + 1, end - i - 1));
      out.quoted.push_back(true);
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
      out.words.push_back(line.substr(i, end - i));
      out.quoted.push_back(false);
      i = end;
    }
  }
  return true;
}

// Accepts only up to nine decimal digits, with no sign or spaces, so the value stays below 10^9
// and std::stoul can neither throw nor overflow a ULONG.
bool number(const std::string& word, ULONG& out) {
  if (word.empty() || word.size() > 9) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::stoul(word);
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Matches case-insensitively. It returns 0 for an unknown name, and parse_script treats 0 as no
// answer.
ULONG answer_of(const std::string& word) {
  static const std::pair<const char*, ULONG> names[] = {
      {"ok", MBID_OK},         {"cancel", MBID_CANCEL}, {"yes", MBID_YES},
      {"no", MBID_NO},         {"retry", MBID_RETRY},   {"abort", MBID_ABORT},
      {"ignore", MBID_IGNORE}, {"enter", MBID_ENTER}};
  for (auto& [name, id] : names)
    if (lower(word) == name) return id;
  return 0;
}

// at is the index of the action word and rest counts the words after it. Example: 12 select 101
// "Item" gives at 1 and rest 2, so control is 101 and argument is Item. Each failure leaves its
// reason in why.
bool parse_action(const Tokens& t, size_t at, ScriptStep& step, std::string& why) {
  if (at >= t.words.size()) {
    why = "an action expected";
    return false;
  }
  step.action = lower(t.words[at]);
  size_t rest = t.words.size() - at - 1;
  auto control = [&] {
    if (rest < 1 || !number(t.words[at + 1], step.control)) {
      why = "\"" + step.action + "\" needs a control id";
      return false;
    }
    return true;
  };
  // An optional argument may be absent, but a word after the argument is rejected in both cases.
  auto argument = [&](bool required) {
    if (rest < 2) {
      if (required) why = "\"" + step.action + "\" needs a text after the control id";
      return !required;
    }
    step.argument = t.words[at + 2];
    step.has_argument = true;
    return rest == 2 || (why = "too many words", false);
  };
  // "close" takes no control id.
  if (step.action == "close") return rest == 0 || (why = "\"close\" takes nothing", false);
  if (step.action == "press" || step.action == "check" || step.action == "uncheck")
    return control() && (rest == 1 || (why = "too many words", false));
  if (step.action == "select" || step.action == "type") return control() && argument(true);
  if (step.action == "activate") return control() && argument(false);
  why = "unknown action \"" + t.words[at] + "\"";
  return false;
}

}  // namespace

// Lines count from 1, blank and comment-only ones included, so errors name the line as the user
// sees it. The first bad line stops parsing and yields nullopt.
std::optional<std::vector<ScriptStep>> parse_script(const std::string& text, std::string* error) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string line;
  int number_of_line = 0;
  while (std::getline(in, line)) {
    ++number_of_line;
    // Drops the carriage return of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Tokens t;
    std::string why;
    ScriptStep step;
    step.line = number_of_line;
    bool ok = split(line, t, why);
    if (ok && t.words.empty()) continue;
    if (ok) {
      // The source keeps any trailing comment; words is not empty here, so the line has a
      // non-blank character.
      step.source = line.substr(line.find_first_not_of(" \t"));
      const std::string head = lower(t.words[0]);
      if (head == "msgbox" && !t.quoted[0]) {
        step.target = ScriptStep::Target::MessageBox;
        size_t at = 1;
        // An optional quoted text pattern comes first; then exactly one answer word must follow,
        // and the size test runs first so t.words[at] is never read past the end.
        if (at < t.words.size() && t.quoted[at]) step.pattern = t.words[at++];
        if (at + 1 != t.words.size() || !(step.answer = answer_of(t.words[at]))) {
          why = "\"msgbox\" needs one answer: ok, cancel, yes, no, retry, abort, ignore, enter";
          ok = false;
        }
      } else if (head == "window" && !t.quoted[0]) {
        step.target = ScriptStep::Target::Window;
        if (t.words.size() < 2 || !t.quoted[1]) {
          why = "\"window\" needs a quoted title";
          ok = false;
        } else {
          step.pattern = t.words[1];
          ok = parse_action(t, 2, step, why);
        }
      } else if (!t.quoted[0] && number(t.words[0], step.dialog)) {
        ok = parse_action(t, 1, step, why);
      } else {
        why = "a line begins with a dialog id, \"msgbox\" or \"window\"";
        ok = false;
      }
    }
    if (!ok) {
      if (error) *error = "user script, line " + std::to_string(number_of_line) + ": " + why;
      return std::nullopt;
    }
    steps.push_back(step);
  }
  return steps;
}

}  // namespace pm
