// The emulated OS/2 machine: one host directory (OS2_MACHINE, default ./os2-machine)
// with machine.ini and one folder per drive. Only the platform layer includes this
// header; product code sees the machine through the OS/2 calls.
//
// machine.ini:
//   [system]        boot_drive = C
//   [drives]        C =            (empty: <machine>/C/) or a host directory (a relative
//                                  one is taken from the machine directory)
//   [free_space_mb] C = 14         (optional override of a drive's free space)
//   [modules]       loaded = QVXPMI.DLL, ...
//   [pci]           source = sysfs | none | <file of functions>
//
// A module of [modules] loaded is a base name ("QVXPMI.DLL": loaded, no file held) or a
// full OS/2 path with its drive letter ("C:\QVX\QVXPMI.DLL": loaded from that file, which cannot be deleted,
// renamed or overwritten until DosReplaceModule releases it).
//
// What a Linux host cannot keep is not pretended: a file's creation time reads as its
// last write; hidden, system and archived attributes are not stored (read-only is the
// absence of host write bits, directory is a host directory); extended attributes and
// sharing modes are not kept.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os2 {

// The exit status of a process whose machine cannot be used (machine.ini, its drive
// folders or the machine directory); the message names the file and line.
constexpr int MACHINE_UNUSABLE_EXIT = 7;

// The machine directory, made absolute. The first use of the layer loads the machine:
// a missing machine directory is made (its last folder only) with a new machine.ini,
// machine.ini is checked (a problem ends the process with MACHINE_UNUSABLE_EXIT), and a
// boot drive without an OS/2 system gets the minimal tree of a new one.
const std::string& machine_dir();

// A value of machine.ini, or nullopt when the section or key is missing.
// Sections and keys compare case-insensitively.
std::optional<std::string> ini_value(const std::string& section, const std::string& key);
// All keys of a section in file order (for [drives]).
std::vector<std::pair<std::string, std::string>> ini_section(const std::string& section);

// The boot drive letter (upper case), from [system] boot_drive.
char boot_drive();

// The host directory of a drive letter's root, or nullopt when the drive is not mapped.
std::optional<std::string> drive_root(char letter);

// Resolves an OS/2 path ("C:\OS2\x", "\OS2", "x\y", "C:x") against the current drive and
// the current directory of its drive, case-insensitively, to a host path below the
// drive's root. ".." at a root stays at the root; nothing outside the root is ever named.
// Components that do not exist yet keep the spelling given. nullopt: unmapped drive or
// an invalid name.
std::optional<std::string> host_path(const char* os2_path);

// The fully qualified OS/2 form of a path ("C:\OS2\X"), with . and .. resolved.
std::optional<std::string> full_os2_path(const char* os2_path);

// Current drive (1 = A) and the current directory of a drive ("\" or "\OS2\INSTALL").
int current_drive();
std::string current_dir(char letter);

// The space a drive reports: its free bytes (the [free_space_mb] override or the host's
// free space) and the size of the host's file system. nullopt: unmapped drive or
// missing host directory.
struct DriveSpace {
  uint64_t free = 0;
  uint64_t total = 0;
};
std::optional<DriveSpace> drive_space(char letter);
std::optional<uint64_t> free_bytes(char letter);  // drive_space's free bytes

// ---- Path resolution with the reason of a failure (OS/2 error codes).

struct ResolvedPath {
  char drive = 0;            // 'A'..'Z'
  std::string host;          // host path below the drive's (real) root
  std::string os2;           // "C:\OS2\X": on-disk spelling where the names exist
  bool exists = false;       // the last component exists
  struct stat status {};     // when it exists: its status (of a link's end), read while resolving
  bool parent_exists = false;  // every component but the last exists and is a directory
  bool is_root = false;      // the path names the drive's root
};
enum : unsigned {
  RESOLVE_WILDCARDS = 1,  // the last component may hold * and ? (searches)
};
// NO_ERROR, ERROR_INVALID_DRIVE (unmapped letter), ERROR_NOT_READY (root missing on the
// host), ERROR_INVALID_NAME (forbidden characters, UNC form), ERROR_PATH_NOT_FOUND (empty
// path), ERROR_FILENAME_EXCED_RANGE (over 255 per name or 259 in all) or
// ERROR_ACCESS_DENIED (a host symbolic link that leads out of the drive, or nowhere).
unsigned long resolve_path(const char* os2_path, ResolvedPath& out, unsigned flags = 0);

// An OS/2 file name component as OS/2 allows it (no control characters, none of
// <>|"*?:\/, at most 255 characters); wildcards * and ? pass when allowed.
bool valid_name(const std::string& name, bool wildcards);

// ---- Process state.

// Sets the current drive (1 = A); ERROR_INVALID_DRIVE for an unmapped one.
unsigned long set_current_drive(int drive);
// Makes an existing directory the current directory of its drive.
unsigned long set_current_dir(const ResolvedPath& dir);

// Hard-error pop-ups (DosError): enabled unless turned off.
void set_hard_errors(bool enabled);
bool hard_errors_enabled();

// ---- Loaded modules.

// The handle of a loaded module named by base name ("QVXPMI.DLL" or "QVXPMI") or full
// path, or 0 when no such module is loaded.
unsigned long module_handle(const char* name);
// True when a loaded module holds the file with this full OS/2 path.
bool module_holds_file(const std::string& full_os2);
// Releases the file a loaded module holds (the module stays loaded). False when no
// loaded module holds that file.
bool release_module_file(const std::string& full_os2);

// ---- Disk space of drives with a [free_space_mb] override.
// Such a drive has exactly that much room in this process: data written through the
// layer counts against it and files deleted or truncated through it give room back.

// Takes up to `bytes` of room on a drive; returns how much was granted (all of it on a
// drive without an override).
uint64_t take_space(char letter, uint64_t bytes);
// Gives room back (space freed, or a grant that was not used).
void give_space(char letter, uint64_t bytes);
// Writes to a host descriptor of a file on a drive, charging the growth of the file.
// Returns the bytes written or -1 (errno set). A write that does not fit writes what
// fits and sets `disk_full`.
long write_charged(int fd, char letter, const void* data, unsigned long count, bool& disk_full);

// ---- Tests.

// Re-points the layer at another machine directory inside one process and resets all
// process state (current drive and directories, hard-error mode, modules, searches,
// disk-space accounting). The machine is loaded (and provisioned) on next use; an
// empty `dir` takes OS2_MACHINE (or ./os2-machine) again.
void use_machine_for_tests(const std::string& dir);

}  // namespace os2
