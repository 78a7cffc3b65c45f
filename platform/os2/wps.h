// Workplace Shell: WinCreateObject.
#pragma once

#include "platform/os2/types.h"
