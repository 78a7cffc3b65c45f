// Dialog templates: the text form kept in resources/dialogs.dlg, parsed once.
//
//   dialog ID "TITLE" at X Y size CX CY [style A|B] [font "F"]
//     KIND ID "TEXT" at X Y size CX CY [style A|B] [font "F"] [limit N]
//   end
//
// Positions and sizes are dialog units (2 x 2 pixels), origin bottom left. KIND is one
// of pushbutton, checkbox, radiobutton (automatic ones), text, groupbox, bitmap, entry,
// mle, slider, combobox, container. A bitmap's text is "#ID" of its picture. Styles are
// the PM names (WS_, BS_, DT_, SS_, ES_, MLS_, SLS_, CBS_, CCS_, FS_, FCF_). Strings
// take the C escapes \" \\ \n. '#' begins a comment.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os2/types.h"

namespace pm {

struct ControlTemplate {
  std::string kind;
  ULONG id = 0;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  ULONG style = 0;
  std::string font;
  ULONG limit = 0;  // entry fields: the text limit (0: the default)
};

struct DialogTemplate {
  ULONG id = 0;
  std::string title;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  ULONG style = 0;
  std::string font;
  std::vector<ControlTemplate> controls;
};

// Parses the text form; on a fault returns nullopt and a message naming the line.
std::optional<std::vector<DialogTemplate>> parse_templates(const std::string& text,
                                                           std::string* error);

// The template of the program's resources with this id, or null.
const DialogTemplate* find_template(ULONG id);

}  // namespace pm
