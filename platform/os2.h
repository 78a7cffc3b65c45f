// The OS/2 API as the installer uses it: types, constants and functions with their
// OS/2 names. Product code includes this header and platform/crt.h, nothing else of
// the host. Each area of the API has its own header below; porting to real OS/2 means
// replacing platform/ and nothing else.
#pragma once

#include "platform/os2/types.h"
#include "platform/os2/dos_file.h"
#include "platform/os2/dos_device.h"
#include "platform/os2/dos_session.h"
#include "platform/os2/pm.h"
#include "platform/os2/wps.h"
