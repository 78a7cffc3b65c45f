// Control Program: device drivers opened with DosOpen (OEMHLP$, \DEV\DOS$) and
// DosDevIOCtl.
#pragma once

#include "platform/os2/types.h"
