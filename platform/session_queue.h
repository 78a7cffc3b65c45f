// Platform-internal side of the named queues: the session manager writes the end of a
// child session into its termination queue by name.
#pragma once

#include <string>

#include "platform/os2/dos_session.h"

namespace os2 {

// Appends an element to the open queue of that name (the data block becomes the
// reader's, who frees it with DosFreeMem). False when no such queue is open; the block
// is then freed here.
bool queue_write(const std::string& name, const REQUESTDATA& request, void* data, ULONG length);

// Whether a queue of that name is open in this process.
bool queue_exists(const std::string& name);

}  // namespace os2
