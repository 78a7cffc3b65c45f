// Control Program: queues and sessions (DosCreateQueue, DosReadQueue, DosCloseQueue,
// DosStartSession).
#pragma once

#include "platform/os2/types.h"
