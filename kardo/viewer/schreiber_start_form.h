#pragma once
// SchreiberStartForm: what happens before the main window opens. When no
// user-interface language is stored yet, the user is asked for one; an
// answer other than 0 or 1 ends the program.

#include "foundation/app_settings.h"
#include "foundation/ui_host.h"

namespace kardo::viewer {

class SchreiberStartForm {
 public:
  // Settles the language, asking through `host` when none is stored.
  // False when the program is to end.
  static bool Run(foundation::AppSettings& settings, foundation::UiHost& host);
};

}  // namespace kardo::viewer
