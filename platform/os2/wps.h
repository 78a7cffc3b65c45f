// Workplace Shell: WinCreateObject, WinQueryObject, WinDestroyObject.
//
// The objects live in a readable text store on the boot drive, "X:\OS2\WPSOBJ.TXT" (one
// "[object N]" section per object with its handle, class, title, location, object id
// and setup string). Locations are the predefined folders (<WP_DESKTOP>, <WP_SYSTEM>,
// <WP_OS2SYS>, <WP_PROMPTS>, <WP_CONFIG>, <WP_START>, <WP_INFO>, <WP_TOOLS>,
// <WP_GAMES>, <WP_DRIVES>, <WP_NOWHERE>), the object id of a folder created earlier or
// the path of an existing directory. A refused object returns NULLHANDLE.
//
// After a NULLHANDLE (or FALSE), WinGetLastError tells why: ERROR_DISK_FULL when the
// store could not be written for lack of room on the boot drive (OS2_FAULT_WRITE
// included), ERROR_WRITE_FAULT when it could not be written otherwise, and
// PMERR_INVALID_PARAMETER when the shell refused the object and wrote nothing.
#pragma once

#include "platform/os2/types.h"

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

HOBJECT WinCreateObject(PCSZ class_name, PCSZ title, PCSZ setup, PCSZ location, ULONG flags);

// The handle of the object with this object id ("<EXAMPLE_FOLDER>", or a predefined
// folder such as "<WP_DESKTOP>"), or NULLHANDLE.
HOBJECT WinQueryObject(PCSZ object_id);
// Destroys an object; a folder takes the objects inside it along. FALSE when no object
// of the store has this handle (a predefined folder is never destroyed) or the store
// cannot be written.
BOOL WinDestroyObject(HOBJECT object);
