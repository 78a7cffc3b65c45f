// Basic OS/2 types shared by every area of the API.
#pragma once

#include <cstdint>

typedef unsigned long ULONG;   // 32 bits on OS/2; we only rely on "at least 32"
typedef long LONG;
typedef unsigned short USHORT;
typedef short SHORT;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef unsigned char BYTE;
typedef int INT;
typedef unsigned int UINT;
typedef unsigned long BOOL32;
typedef ULONG BOOL;
typedef void VOID;
typedef void* PVOID;
typedef char* PSZ;
typedef const char* PCSZ;
typedef CHAR* PCH;
typedef ULONG* PULONG;
typedef USHORT* PUSHORT;
typedef BYTE* PBYTE;
typedef ULONG APIRET;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Error codes of the Control Program that the layer returns.
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_NOT_READY 21
#define ERROR_WRITE_FAULT 29
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_QUE_NAME_NOT_EXIST 343
#define ERROR_QUE_DUPLICATE 332

// Handles. On OS/2 they are 32-bit values; 0 (NULLHANDLE) is "none".
typedef ULONG LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPOINTER;
typedef LHANDLE HBITMAP;
typedef LHANDLE HMODULE;
typedef LHANDLE HFILE;
typedef LHANDLE HQUEUE;
typedef LHANDLE HOBJECT;
typedef LHANDLE HDIR;
typedef HWND* PHWND;
typedef HMODULE* PHMODULE;
typedef HFILE* PHFILE;
typedef HQUEUE* PHQUEUE;
typedef HDIR* PHDIR;
#define NULLHANDLE ((LHANDLE)0)

// Message parameters and results of the Presentation Manager.
typedef void* MPARAM;
typedef void* MRESULT;
