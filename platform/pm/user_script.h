// The headless user script: what the user does on each dialog, window and message box.
// The format is documented in platform/pm/README.md.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os2/types.h"

namespace pm {

struct ScriptStep {
  int line = 0;
  std::string source;  // the line as written, for the transcript and errors
  enum class Target { Dialog, MessageBox, Window } target = Target::Dialog;
  ULONG dialog = 0;          // Dialog: the template id
  std::string pattern;       // MessageBox: text pattern (may be empty); Window: title
  std::string action;        // press check uncheck select type activate close answer
  ULONG control = 0;
  std::string argument;      // item, text, record name
  bool has_argument = false;
  ULONG answer = 0;          // MessageBox: MBID_...
};

std::optional<std::vector<ScriptStep>> parse_script(const std::string& text, std::string* error);

}  // namespace pm
