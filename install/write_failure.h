// Why a write failed, in words for the one message that names the file: a full disk
// names its drive ("drive C: is full"), other causes are told plainly.
#pragma once

#include <cstddef>

#include "platform/os2.h"

// The cause of a failed OS/2 call `rc` on `path`, into `out`.
void write_failure_cause(char* out, size_t size, const char* path, APIRET rc);

// The same for a failed C runtime call, from its errno.
void write_failure_cause_errno(char* out, size_t size, const char* path, int error_number);

// Reports a failed step of the installation on `full` in one error box ("ACTION
// "FULL": CAUSE. Installation aborted!"), which fails the installation.
void report_write_failure(const char* action, const char* full, APIRET rc);
void report_write_failure_errno(const char* action, const char* full, int error_number);
