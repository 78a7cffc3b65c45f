// The emulated OS/2 machine: one host directory (OS2_MACHINE, default ./os2-machine)
// with machine.ini and one folder per drive. Only the platform layer includes this
// header; product code sees the machine through the OS/2 calls.
//
// machine.ini:
//   [system]        boot_drive = C
//   [drives]        C =            (empty: <machine>/C/) or a host directory
//   [free_space_mb] C = 14         (optional override of a drive's free space)
//   [modules]       loaded = QVXPMI.DLL, ...
//   [pci]           source = sysfs | none | <file of functions>
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os2 {

// The machine directory, made absolute; provisions a new machine (machine.ini and a
// minimal OS/2 tree on the boot drive) the first time the layer is used.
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

// Free bytes a drive reports: the [free_space_mb] override or the host's free space.
// nullopt: unmapped drive or missing host directory.
std::optional<uint64_t> free_bytes(char letter);

}  // namespace os2
