// Control Program: queues and sessions (DosCreateQueue, DosReadQueue, DosCloseQueue,
// DosStartSession).
//
// Queues are named ("\QUEUES\NAME"), have one reader (the creating process) and live
// until DosCloseQueue; a name is unique across the processes of one machine.
// Sessions: the command processor CMD.EXE with "/c FILE ARGS" runs FILE, a REXX command
// file (first line begins with "/*"), through the host's REXX interpreter, invisibly:
// the session's output goes to a file in the machine, never to the screen. The end of
// a session is written to its termination queue as two USHORTs: session id, result.
#pragma once

#include "platform/os2/types.h"

typedef ULONG PID;
typedef PID* PPID;
typedef PVOID* PPVOID;
typedef ULONG HEV;

#define ERROR_BAD_FORMAT 11

// DosCreateQueue priorities and options.
#define QUE_FIFO 0x0000
#define QUE_LIFO 0x0001
#define QUE_PRIORITY 0x0002
#define QUE_NOCONVERT_ADDRESS 0x0000
#define QUE_CONVERT_ADDRESS 0x0004

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

typedef struct _REQUESTDATA {
  PID pid;      // process that wrote the element
  ULONG ulData; // the writer's event code
} REQUESTDATA;
typedef REQUESTDATA* PREQUESTDATA;

APIRET DosCreateQueue(PHQUEUE queue, ULONG options, PCSZ name);
// Removes the first element (element code 0) and hands over its data block, which the
// reader releases with DosFreeMem. With DCWW_WAIT it waits for an element.
APIRET DosReadQueue(HQUEUE queue, PREQUESTDATA request, PULONG data_length, PPVOID data,
                    ULONG element, BOOL32 wait, PBYTE priority, HEV semaphore);
APIRET DosCloseQueue(HQUEUE queue);
APIRET DosFreeMem(PVOID block);

// STARTDATA values.
#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_TYPE_FULLSCREEN 1
#define SSF_TYPE_WINDOWABLEVIO 2
#define SSF_TYPE_PM 3
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001

typedef struct _STARTDATA {
  USHORT Length;
  USHORT Related;
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;
  PBYTE PgmInputs;
  PBYTE TermQ;
  PBYTE Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;
  ULONG ObjectBuffLen;
} STARTDATA;
typedef STARTDATA* PSTARTDATA;

// Starts a session. Errors: ERROR_FILE_NOT_FOUND when the program, the command file or
// the interpreter cannot be found (the missing name goes to ObjectBuffer),
// ERROR_BAD_FORMAT when the command file is not a REXX file, ERROR_INVALID_PARAMETER
// for a record or program inputs the layer cannot run, ERROR_QUE_NAME_NOT_EXIST for an
// unknown termination queue.
APIRET DosStartSession(PSTARTDATA start, PULONG session_id, PPID process_id);
