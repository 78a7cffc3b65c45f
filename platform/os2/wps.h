// Workplace Shell: WinCreateObject, WinQueryObject, WinDestroyObject.
//
// The objects live in a readable text store on the boot drive, "X:\OS2\WPSOBJ.TXT" (one
// "[object N]" section per object with its handle, class, title, location, object id
// and setup string). Locations are the predefined folders (<WP_DESKTOP>, <WP_SYSTEM>,
// <WP_OS2SYS>, <WP_PROMPTS>, <WP_CONFIG>, <WP_START>, <WP_INFO>, <WP_TOOLS>,
// <WP_GAMES>, <WP_DRIVES>, <WP_NOWHERE>), the object id of a folder created earlier or
// the path of an existing directory. A refused object returns NULLHANDLE.
#pragma once

#include "platform/os2/types.h"

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

HOBJECT WinCreateObject(PCSZ class_name, PCSZ title, PCSZ setup, PCSZ location, ULONG flags);

// The handle of the object with this object id ("<EXAMPLE_FOLDER>"), or NULLHANDLE.
HOBJECT WinQueryObject(PCSZ object_id);
// Destroys an object; a folder takes the objects inside it along. FALSE when no object
// has this handle or the store cannot be written.
BOOL WinDestroyObject(HOBJECT object);
