// The response file of an unattended installation: "key = value" lines, "#" comment
// lines, keys without regard to case. It holds the answers the wizard's pages would get.
#pragma once

#include <cstddef>

enum { RESPONSE_PATH_SIZE = 400 };

enum ResponseOverwrite { RESPONSE_OVERWRITE_NEWER, RESPONSE_OVERWRITE_ALWAYS, RESPONSE_OVERWRITE_NEVER };

struct ResponseChoices {
  bool accept_license = false;                    // AcceptLicense = yes (required)
  bool express = true;                            // InstallType = express | custom
  char destination[RESPONSE_PATH_SIZE] = "";      // Destination = X:\PATH (custom only)
  bool activate_driver = true;                    // ActivateDriver = yes | no (custom only)
  bool activate_driver_given = false;
  ResponseOverwrite overwrite = RESPONSE_OVERWRITE_NEWER;  // Overwrite = newer | always | never
  bool restart = false;                           // Restart = yes | no
  char log[RESPONSE_PATH_SIZE] = "";              // Log = X:\PATH
  char file[RESPONSE_PATH_SIZE] = "";             // the response file itself
};

// Reads and checks the response file `path` (a path of the machine). Returns 0 with the
// choices filled in, or 1 with one message naming the file, the line and the key.
int read_response_file(const char* path, ResponseChoices* choices, char* message, size_t size);
