// Parser of the dialog templates' text form (see templates.h).
#include "platform/pm/templates.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/os2/pm.h"
#include "resources/resources.h"

namespace pm {

namespace {

// Maps each accepted style name to its value. Only names listed here parse; any other makes the
// line fail.
const std::map<std::string, ULONG>& style_names() {
  static const std::map<std::string, ULONG> names = {
      {"WS_VISIBLE", WS_VISIBLE},       {"WS_DISABLED", WS_DISABLED},
      {"WS_GROUP", WS_GROUP},           {"WS_TABSTOP", WS_TABSTOP},
      {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
      {"BS_DEFAULT", BS_DEFAULT},       {"BS_HELP", BS_HELP},
      {"DT_LEFT", DT_LEFT},             {"DT_CENTER", DT_CENTER},
      {"DT_RIGHT", DT_RIGHT},           {"DT_TOP", DT_TOP},
      {"DT_VCENTER", DT_VCENTER},       {"DT_BOTTOM", DT_BOTTOM},
      {"DT_WORDBREAK", DT_WORDBREAK},   {"DT_MNEMONIC", DT_MNEMONIC},
      {"SS_AUTOSIZE", SS_AUTOSIZE},
      {"ES_LEFT", ES_LEFT},             {"ES_AUTOSCROLL", ES_AUTOSCROLL},
      {"ES_MARGIN", ES_MARGIN},         {"ES_READONLY", ES_READONLY},
      {"MLS_WORDWRAP", MLS_WORDWRAP},   {"MLS_BORDER", MLS_BORDER},
      {"MLS_VSCROLL", MLS_VSCROLL},     {"MLS_HSCROLL", MLS_HSCROLL},
      {"MLS_READONLY", MLS_READONLY},
      {"SLS_HORIZONTAL", SLS_HORIZONTAL}, {"SLS_CENTER", SLS_CENTER},
      {"SLS_READONLY", SLS_READONLY},   {"SLS_RIBBONSTRIP", SLS_RIBBONSTRIP},
      {"SLS_HOMELEFT", SLS_HOMELEFT},   {"SLS_PRIMARYSCALE1", SLS_PRIMARYSCALE1},
      {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
      {"CCS_SINGLESEL", CCS_SINGLESEL}, {"CCS_AUTOPOSITION", CCS_AUTOPOSITION},
      {"CCS_READONLY", CCS_READONLY},   {"CCS_MINIICONS", CCS_MINIICONS},
      {"FS_DLGBORDER", FS_DLGBORDER},   {"FS_BORDER", FS_BORDER},
      {"FS_NOBYTEALIGN", FS_NOBYTEALIGN}, {"FS_SCREENALIGN", FS_SCREENALIGN},
      {"FCF_TITLEBAR", FCF_TITLEBAR},   {"FCF_SYSMENU", FCF_SYSMENU},
  };
  return names;
}

// The control kinds a line may begin with, compared exactly and case-sensitively.
const char* const kinds[] = {"pushbutton", "checkbox", "radiobutton", "text",   "groupbox",
                             "bitmap",     "entry",    "mle",         "slider", "combobox",
                             "container"};

// Reads one line at a time through the cursor `at`. `fault` keeps the first error of the line.
struct Lexer {
  std::string line;
  size_t at = 0;
  std::string fault;

  void skip() {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
  }
  bool done() {
    skip();
    // '#' counts as a comment only where a token would start. A "#ID" inside a quoted text is read
    // by string() and does not end the line.
    return at >= line.size() || line[at] == '#';
  }
  std::string word() {
    skip();
    size_t start = at;
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    return line.substr(start, at - start);
  }
  bool string(std::string& out) {
    skip();
    if (at >= line.size() || line[at] != '"') return fail("a quoted text expected");
    out.clear();
    for (++at; at < line.size(); ++at) {
      char c = line[at];
      if (c == '"') {
        ++at;
        return true;
      }
      if (c == '\\' && at + 1 < line.size()) {
        c = line[++at];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
      }
      out += c;
    }
    return fail("unterminated text");
  }
  // The whole word must be a base-10 number: "12x" and an empty word both fail.
  bool number(LONG& out) {
    std::string w = word();
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end) return fail("a number expected, not \"" + w + "\"");
    out = v;
    return true;
  }
  bool keyword(const char* expected) {
    std::string w = word();
    if (w != expected) return fail(std::string("\"") + expected + "\" expected, not \"" + w + "\"");
    return true;
  }
  // Names are joined by '|' within one word, because word() stops at a blank. "A | B" leaves "|"
  // as an unknown clause, and "A||B" fails on the empty name. Values are ORed into what `out`
  // already holds.
  bool styles(ULONG& out) {
    std::string w = word();
    std::stringstream parts(w);
    std::string name;
    while (std::getline(parts, name, '|')) {
      auto it = style_names().find(name);
      if (it == style_names().end()) return fail("unknown style " + name);
      out |= it->second;
    }
    return true;
  }
  // Returns false so that callers can write `return fail(...)`. Later messages are discarded so
  // that the first fault is the one reported.
  bool fail(const std::string& why) {
    if (fault.empty()) fault = why;
    return false;
  }
};

// Reads "ID "TEXT" at X Y size CX CY" and the optional clauses that follow.
template <typename T>
bool read_body(Lexer& lx, T& t, bool control) {
  // The fixed part must come in exactly this order. After it the clauses may come in any order; a
  // repeated style clause adds more bits, and a repeated font replaces the earlier one.
  LONG id = 0;
  if (!lx.number(id) || !lx.string(t.text_field()) || !lx.keyword("at") || !lx.number(t.x) ||
      !lx.number(t.y) || !lx.keyword("size") || !lx.number(t.cx) || !lx.number(t.cy))
    return false;
  t.id = static_cast<ULONG>(id);
  while (!lx.done()) {
    std::string clause = lx.word();
    if (clause == "style") {
      if (!lx.styles(t.style)) return false;
    } else if (clause == "font") {
      if (!lx.string(t.font)) return false;
    } else if (clause == "limit" && control) {
      LONG limit = 0;
      if (!lx.number(limit)) return false;
      t.limit_field() = static_cast<ULONG>(limit);
    } else {
      return lx.fail("unknown clause " + clause);
    }
  }
  return true;
}

// Binds read_body's field names to a dialog's members, so one template reads both kinds. The text
// becomes the title. limit_field is never reached for dialogs.
struct DialogBody {
  DialogTemplate& d;
  ULONG& id;
  LONG &x, &y, &cx, &cy;
  ULONG& style;
  std::string& font;
  std::string& text_field() { return d.title; }
  ULONG& limit_field() { return style; }
};
struct ControlBody {
  ControlTemplate& c;
  ULONG& id;
  LONG &x, &y, &cx, &cy;
  ULONG& style;
  std::string& font;
  std::string& text_field() { return c.text; }
  ULONG& limit_field() { return c.limit; }
};

}  // namespace

// Lines are counted from 1, blank and comment lines included, so messages name the real line. Any
// fault discards everything parsed so far. Controls always go to the dialog opened last.
std::optional<std::vector<DialogTemplate>> parse_templates(const std::string& text,
                                                           std::string* error) {
  std::vector<DialogTemplate> dialogs;
  std::istringstream in(text);
  Lexer lx;
  int number = 0;
  bool inside = false;
  auto fail = [&](const std::string& why) -> std::optional<std::vector<DialogTemplate>> {
    if (error) *error = "dialog templates, line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, lx.line)) {
    ++number;
    // The lexer is reused from line to line, so its cursor and fault are reset here.
    lx.at = 0;
    lx.fault.clear();
    // A blank or comment-only line is skipped.
    if (lx.done()) continue;
    std::string head = lx.word();
    if (head == "dialog") {
      if (inside) return fail("\"end\" missing before a new dialog");
      DialogTemplate& d = dialogs.emplace_back();
      DialogBody body{d, d.id, d.x, d.y, d.cx, d.cy, d.style, d.font};
      if (!read_body(lx, body, false)) return fail(lx.fault);
      inside = true;
    } else if (head == "end") {
      if (!inside) return fail("\"end\" without a dialog");
      inside = false;
    } else {
      if (!inside) return fail("a control outside a dialog");
      bool known = false;
      for (const char* k : kinds) known |= head == k;
      if (!known) return fail("unknown control kind " + head);
      ControlTemplate& c = dialogs.back().controls.emplace_back();
      c.kind = head;
      ControlBody body{c, c.id, c.x, c.y, c.cx, c.cy, c.style, c.font};
      if (!read_body(lx, body, true)) return fail(lx.fault);
    }
  }
  // A dialog still open when the text ends is a fault.
  if (inside) return fail("\"end\" missing at the end");
  return dialogs;
}

// The resource text is parsed once, on the first call, even with several threads calling. On a
// fault the message goes to standard error and the list stays empty, so every lookup returns null.
// Returned pointers stay valid because the list is never changed afterwards.
const DialogTemplate* find_template(ULONG id) {
  static std::once_flag once;
  static std::vector<DialogTemplate> dialogs;
  std::call_once(once, [] {
    std::string error;
    auto parsed = parse_templates(qvx_dialog_templates, &error);
    if (!parsed) {
      std::fprintf(stderr, "[PM] %s\n", error.c_str());
      return;
    }
    dialogs = std::move(*parsed);
  });
  // With duplicate ids, the first dialog in the text wins.
  for (const DialogTemplate& d : dialogs)
    if (d.id == id) return &d;
  return nullptr;
}

}  // namespace pm
