// Workplace Shell folders, programs, shadows and objects of the setup header (fields 4
// to 7), created after a completed installation and logged.
#pragma once

#include "platform/os2.h"

// 0 when every entry was handled; 1 when the store or the log could not be written (told
// to the user, the installation failed, no further entry attempted).
int create_wps_objects();

HOBJECT create_wps_folder(const char* title, const char* icon_file, const char* location,
                          const char* object_id, const char* setup);
HOBJECT create_wps_program(const char* title, const char* program_file, const char* icon_file,
                           const char* location, const char* object_id, const char* setup);
HOBJECT create_wps_shadow(const char* title, const char* shadowed_object, const char* location,
                          const char* object_id);
HOBJECT create_wps_object(const char* title, const char* class_name, const char* location,
                          const char* object_id, const char* setup);
