// The C runtime as the installer uses it, with OS/2 path semantics: drive letters,
// backslashes, case-insensitive names, the current directory of the current drive.
// Calls that take a path (or write to a drive) are mapped to the platform's versions;
// the rest is the host's C library. Include this header LAST in a product file: it maps
// names such as remove() and close() with function-like macros.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Low-level open flags and permission bits of the OS/2 C runtime.
#ifndef O_RDONLY
#define O_RDONLY 0x0000
#define O_WRONLY 0x0001
#define O_RDWR 0x0002
#define O_CREAT 0x0040
#define O_TRUNC 0x0200
#define O_EXCL 0x0080
#define O_APPEND 0x0400
#endif
#ifndef O_BINARY
#define O_BINARY 0x0000  // no text translation ever happens on this host
#endif
#ifndef S_IREAD
#define S_IREAD 0400
#define S_IWRITE 0200
#define S_IEXEC 0100
#endif

FILE* os2_fopen(const char* path, const char* mode);
int os2_remove(const char* path);
int os2_rename(const char* from, const char* to);
int os2_mkdir(const char* path);
int os2_rmdir(const char* path);
int os2_access(const char* path, int mode);
int os2_open(const char* path, int flags, ...);
int os2_write(int handle, const void* buffer, unsigned count);
int os2_read(int handle, void* buffer, unsigned count);
int os2_close(int handle);

// Starts a thread; the stack argument is ignored, the size is a hint. Returns a thread
// id, or -1 when no thread could be started.
int _beginthread(void (*start)(void*), void* stack, unsigned stack_size, void* arg);

// The platform's own files implement these calls with the host's and define
// OS2_CRT_NO_MACROS before including this header.
#ifndef OS2_CRT_NO_MACROS
#define fopen(path, mode) os2_fopen(path, mode)
#define remove(path) os2_remove(path)
#define rename(from, to) os2_rename(from, to)
#define mkdir(path) os2_mkdir(path)
#define rmdir(path) os2_rmdir(path)
#define access(path, mode) os2_access(path, mode)
#define open(...) os2_open(__VA_ARGS__)
#define write(handle, buffer, count) os2_write(handle, buffer, count)
#define read(handle, buffer, count) os2_read(handle, buffer, count)
#define close(handle) os2_close(handle)
#endif
