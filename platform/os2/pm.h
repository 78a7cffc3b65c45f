// Presentation Manager: anchor blocks, message queues, windows, dialogs, controls,
// message boxes, pointers and system values, as the installer uses them.
//
// Coordinates are pixels with the origin at the bottom left, as on PM. A dialog unit is
// 2 x 2 pixels; a character cell of the terminal is 8 x 16 pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os2/types.h"

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
typedef ULONG ERRORID;
typedef LONG IPT;
typedef IPT* PIPT;
typedef LONG* PLONG;
typedef char* PCHAR;

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// ---------------------------------------------------------------------------------------
// Message parameters and results. MPARAM and MRESULT are pointers; the integer forms
// travel in their low 32 bits.
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(HWND)(h))
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(USHORT)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(uintptr_t)(((uint32_t)(USHORT)(s1)) | (((uint32_t)(USHORT)(s2)) << 16)))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(uint32_t)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uint32_t)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)(uintptr_t)(mp))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uint32_t)(uintptr_t)(mp) >> 16))
#define LONGFROMMP(mp) ((ULONG)(uint32_t)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) \
  ((MRESULT)(uintptr_t)(((uint32_t)(USHORT)(s1)) | (((uint32_t)(USHORT)(s2)) << 16)))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(uint32_t)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((uint32_t)(uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uint32_t)(uintptr_t)(mr))

// Offset of a field in a record, for FIELDINFO.offStruct.
#define FIELDOFFSET(type, field) ((ULONG)offsetof(type, field))

// ---------------------------------------------------------------------------------------
// Geometry.
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;

typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

typedef struct _SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

// WinSetWindowPos flags.
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

// ---------------------------------------------------------------------------------------
// Anchor blocks and message queues. Every thread that uses PM calls WinInitialize and
// WinCreateMsgQueue; windows belong to the thread that created them.
typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queue_size);
BOOL WinDestroyMsgQueue(HMQ hmq);  // also destroys the windows of the thread
ERRORID WinGetLastError(HAB hab);

// Messages. WinGetMsg returns FALSE for WM_QUIT. WinSendMsg to a window of another
// thread waits until that thread has run the window procedure; the waiting thread
// handles the messages sent to its own windows meanwhile.
BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000d
#define WM_SETFOCUS 0x000f
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002a
#define WM_CONTROL 0x0030
#define WM_QUERYDLGCODE 0x003a
#define WM_INITDLG 0x003b
#define WM_SETICON 0x0047
#define WM_QUERYICON 0x0048
#define WM_CHAR 0x007a
#define WM_USER 0x1000

// Sources of WM_COMMAND (low word of mp2).
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3

// WM_SYSCOMMAND commands.
#define SC_CLOSE 0x8004

// ---------------------------------------------------------------------------------------
// Windows.
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTISELECT 0x00040000UL

// Window classes of the system (pass as the class name).
#define WC_FRAME ((PCSZ)(uintptr_t)0xffff0001U)
#define WC_COMBOBOX ((PCSZ)(uintptr_t)0xffff0002U)
#define WC_BUTTON ((PCSZ)(uintptr_t)0xffff0003U)
#define WC_STATIC ((PCSZ)(uintptr_t)0xffff0005U)
#define WC_ENTRYFIELD ((PCSZ)(uintptr_t)0xffff0006U)
#define WC_LISTBOX ((PCSZ)(uintptr_t)0xffff0007U)
#define WC_TITLEBAR ((PCSZ)(uintptr_t)0xffff0009U)
#define WC_MLE ((PCSZ)(uintptr_t)0xffff000aU)
#define WC_CONTAINER ((PCSZ)(uintptr_t)0xffff0025U)
#define WC_SLIDER ((PCSZ)(uintptr_t)0xffff0026U)

// Class styles.
#define CS_MOVENOTIFY 0x00000001UL
#define CS_SIZEREDRAW 0x00000004UL
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

// Frame creation flags (WinCreateStdWindow).
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
#define FCF_SYSMODAL 0x00010000UL
#define FCF_STANDARD 0x0000CC3FUL

// Frame styles (dialog templates).
#define FS_ICON 0x00000001UL
#define FS_ACCELTABLE 0x00000002UL
#define FS_SHELLPOSITION 0x00000004UL
#define FS_TASKLIST 0x00000008UL
#define FS_NOBYTEALIGN 0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL 0x00000040UL
#define FS_DLGBORDER 0x00000080UL
#define FS_BORDER 0x00000100UL
#define FS_SCREENALIGN 0x00000200UL
#define FS_MOUSEALIGN 0x00000400UL
#define FS_SIZEBORDER 0x00000800UL

// Ids of the frame controls.
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

// WinQueryWindow relations.
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

// Presentation parameters given at creation (WinCreateWindow's last argument).
#define PP_FOREGROUNDCOLOR 1L
#define PP_BACKGROUNDCOLOR 3L
#define PP_FONTNAMESIZE 15L
typedef struct _PARAM {
  ULONG id;
  ULONG cb;
  BYTE ab[1];
} PARAM, *PPARAM;
typedef struct _PRESPARAMS {
  ULONG cb;  // bytes of all PARAM entries that follow
  PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

BOOL WinRegisterClass(HAB hab, PCSZ class_name, PFNWP window_proc, ULONG class_style,
                      ULONG window_data_bytes);
HWND WinCreateWindow(HWND parent, PCSZ class_name, PCSZ window_text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND insert_behind, ULONG id,
                     PVOID control_data, PVOID pres_params);
HWND WinCreateStdWindow(HWND parent, ULONG frame_style, PULONG create_flags,
                        PCSZ client_class, PCSZ title, ULONG client_style, HMODULE module,
                        ULONG resource_id, PHWND client);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
// The anchor block of the thread that owns the window (0 for no window); the platform
// keeps the last error per thread, so any anchor block of that thread serves.
HAB WinQueryAnchorBlock(HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinWindowFromID(HWND parent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG relation);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
LONG WinQueryWindowText(HWND hwnd, LONG buffer_size, PCH buffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetDlgItemText(HWND dlg, ULONG id, PCSZ text);
ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG buffer_size, PSZ buffer);
BOOL WinQueryWindowPos(HWND hwnd, PSWP swp);
BOOL WinSetWindowPos(HWND hwnd, HWND insert_behind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG flags);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect);
BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL include_children);
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value);
BOOL WinSetFocus(HWND desktop, HWND hwnd);

inline BOOL WinEnableControl(HWND dlg, ULONG id, BOOL enable) {
  return WinEnableWindow(WinWindowFromID(dlg, id), enable);
}
inline BOOL WinIsControlEnabled(HWND dlg, ULONG id) {
  return WinIsWindowEnabled(WinWindowFromID(dlg, id));
}

// ---------------------------------------------------------------------------------------
// System values and pointers.
#define SV_CXSIZEBORDER 4
#define SV_CYSIZEBORDER 5
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CXICON 38
#define SV_CYICON 39
LONG WinQuerySysValue(HWND desktop, LONG index);

HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL WinDestroyPointer(HPOINTER pointer);

// Error ids of WinGetLastError.
#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_HMQ 0x1002
#define PMERR_PARAMETER_OUT_OF_RANGE 0x1003
#define PMERR_RESOURCE_NOT_FOUND 0x100a
#define PMERR_INVALID_FLAG 0x1019
#define PMERR_NO_MSG_QUEUE 0x1018
#define PMERR_INVALID_PARAMETER 0x1208
#define PMERR_CANNOT_CREATE_WINDOW 0x1601

// ---------------------------------------------------------------------------------------
// Message boxes.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_CUANOTIFICATION 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_INFORMATION 0x0030
#define MB_ICONHAND 0x0040
#define MB_ERROR MB_ICONHAND
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000
#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF
// A null caption shows the system's default caption, "Error".
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style);

// ---------------------------------------------------------------------------------------
// Dialogs. Templates come from the program's own resources (module handle 0).
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlg_proc, HMODULE module, ULONG id,
                PVOID create_params);
BOOL WinDismissDlg(HWND dlg, ULONG result);
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------------------
// Static controls.
#define SS_TEXT 0x0001L
#define SS_GROUPBOX 0x0002L
#define SS_ICON 0x0003L
#define SS_BITMAP 0x0004L
#define SS_FGNDRECT 0x0005L
#define SS_HALFTONERECT 0x0006L
#define SS_BKGNDRECT 0x0007L
#define SS_FGNDFRAME 0x0008L
#define SS_HALFTONEFRAME 0x0009L
#define SS_BKGNDFRAME 0x000aL
#define SS_AUTOSIZE 0x0040L
// Text layout of SS_TEXT.
#define DT_LEFT 0x0000
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000

// ---------------------------------------------------------------------------------------
// Buttons.
#define BS_PUSHBUTTON 0L
#define BS_CHECKBOX 1L
#define BS_AUTOCHECKBOX 2L
#define BS_RADIOBUTTON 3L
#define BS_AUTORADIOBUTTON 4L
#define BS_3STATE 5L
#define BS_AUTO3STATE 6L
#define BS_PRIMARYSTYLES 0x000fL
#define BS_HELP 0x0100L
#define BS_DEFAULT 0x0400L
#define BS_NOPOINTERFOCUS 0x0800L

#define BN_CLICKED 1
#define BN_DBLCLICKED 2

#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126

inline USHORT WinCheckButton(HWND dlg, ULONG id, USHORT state) {
  return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(state), MPVOID));
}
inline USHORT WinQueryButtonCheckstate(HWND dlg, ULONG id) {
  return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, MPVOID, MPVOID));
}

// ---------------------------------------------------------------------------------------
// Entry field.
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_AUTOSCROLL 0x00000004L
#define ES_MARGIN 0x00000008L
#define ES_AUTOTAB 0x00000010L
#define ES_READONLY 0x00000020L
#define ES_COMMAND 0x00000040L
#define ES_UNREADABLE 0x00000080L

#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004

#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143  // mp1: the limit in characters (32 until set)

// Control data of an entry field (WinCreateWindow's control data).
typedef struct _ENTRYFDATA {
  USHORT cb;
  USHORT cchEditLimit;
  USHORT ichMinSel;
  USHORT ichMaxSel;
} ENTRYFDATA, *PENTRYFDATA;

// ---------------------------------------------------------------------------------------
// Multi-line entry field.
#define MLS_WORDWRAP 0x00000001L
#define MLS_BORDER 0x00000002L
#define MLS_VSCROLL 0x00000004L
#define MLS_HSCROLL 0x00000008L
#define MLS_READONLY 0x00000010L
#define MLS_IGNORETAB 0x00000020L
#define MLS_DISABLEUNDO 0x00000040L

// Import and export formats. The default, MLFIE_CFTEXT, is text with CR LF line ends.
#define MLFIE_CFTEXT 0
#define MLFIE_NOTRANS 1
#define MLFIE_WINFMT 2

#define MLM_SETTEXTLIMIT 0x01b0
#define MLM_QUERYTEXTLIMIT 0x01b1
#define MLM_SETWRAP 0x01b4
#define MLM_QUERYWRAP 0x01b5
#define MLM_SETREADONLY 0x01b8
#define MLM_QUERYREADONLY 0x01b9
#define MLM_QUERYLINECOUNT 0x01bc
#define MLM_QUERYTEXTLENGTH 0x01c0
#define MLM_FORMAT 0x01c1
#define MLM_SETIMPORTEXPORT 0x01c2  // mp1: the buffer, mp2: its size in bytes
#define MLM_IMPORT 0x01c3           // mp1: PIPT (-1: the end; advanced), mp2: byte count
#define MLM_EXPORT 0x01c4
#define MLM_DELETE 0x01c6
#define MLM_INSERT 0x01c9

// ---------------------------------------------------------------------------------------
// Slider. With SMA_RANGEVALUE, SLM_QUERYSLIDERINFO for SMA_SLIDERARMPOSITION answers the
// arm position in pixels in the low word and the range in pixels in the high word;
// SLM_SETSLIDERINFO moves the arm to mp2 pixels (kept within the range).
#define SLS_HORIZONTAL 0x00000000L
#define SLS_VERTICAL 0x00000001L
#define SLS_CENTER 0x00000000L
#define SLS_BOTTOM 0x00000002L
#define SLS_TOP 0x00000004L
#define SLS_LEFT 0x00000002L
#define SLS_RIGHT 0x00000004L
#define SLS_SNAPTOINCREMENT 0x00000008L
#define SLS_BUTTONSBOTTOM 0x00000010L
#define SLS_BUTTONSTOP 0x00000020L
#define SLS_BUTTONSLEFT 0x00000010L
#define SLS_BUTTONSRIGHT 0x00000020L
#define SLS_HOMELEFT 0x00000000L
#define SLS_HOMEBOTTOM 0x00000000L
#define SLS_HOMERIGHT 0x00000040L
#define SLS_HOMETOP 0x00000040L
#define SLS_PRIMARYSCALE1 0x00000000L
#define SLS_PRIMARYSCALE2 0x00000080L
#define SLS_READONLY 0x00000100L
#define SLS_RIBBONSTRIP 0x00000200L
#define SLS_OWNERDRAW 0x00000400L

#define SMA_SHAFTDIMENSIONS 0x0000
#define SMA_SHAFTPOSITION 0x0001
#define SMA_SLIDERARMDIMENSIONS 0x0002
#define SMA_SLIDERARMPOSITION 0x0003
#define SMA_RANGEVALUE 0x0000
#define SMA_INCREMENTVALUE 0x0001

#define SLM_ADDDETENT 0x0369
#define SLM_QUERYDETENTPOS 0x036a
#define SLM_QUERYSCALETEXT 0x036b
#define SLM_QUERYSLIDERINFO 0x036c  // mp1: MPFROM2SHORT(SMA_..., SMA_...)
#define SLM_QUERYTICKPOS 0x036d
#define SLM_QUERYTICKSIZE 0x036e
#define SLM_REMOVEDETENT 0x036f
#define SLM_SETSCALETEXT 0x0370
#define SLM_SETSLIDERINFO 0x0371  // mp1: MPFROM2SHORT(SMA_..., SMA_...), mp2: the value
#define SLM_SETTICKSIZE 0x0372

// Control data of a slider.
typedef struct _SLDCDATA {
  ULONG cbSize;
  USHORT usScale1Increments;
  USHORT usScale1Spacing;
  USHORT usScale2Increments;
  USHORT usScale2Spacing;
} SLDCDATA, *PSLDCDATA;

// ---------------------------------------------------------------------------------------
// List box and combo box (the drop-down list uses the list messages).
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0004L

#define CBN_EFCHANGE 1  // the entry field's text changed, also by a new selection
#define CBN_EFSCROLL 2
#define CBN_MEMERROR 3
#define CBN_LBSELECT 4
#define CBN_LBSCROLL 5
#define CBN_SHOWLIST 6
#define CBN_ENTER 7

#define LS_MULTIPLESEL 0x00000001L
#define LS_OWNERDRAW 0x00000002L
#define LS_NOADJUSTPOS 0x00000004L
#define LS_HORZSCROLL 0x00000008L

#define LN_SELECT 1
#define LN_ENTER 5

#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_MEMERROR (-2)
#define LIT_ERROR (-3)

#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161      // mp1: index or LIT_END, mp2: the text; returns the index
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164      // mp1: index, mp2: TRUE to select
#define LM_QUERYSELECTION 0x0165  // mp1: LIT_FIRST; returns the index or LIT_NONE
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168   // mp1: MPFROM2SHORT(index, buffer size), mp2: buffer
#define LM_SETITEMHANDLE 0x0169
#define LM_QUERYITEMHANDLE 0x016a
#define LM_SEARCHSTRING 0x016b
#define LM_QUERYTOPINDEX 0x016d
#define LM_DELETEALL 0x016e

// ---------------------------------------------------------------------------------------
// Container.
#define CCS_EXTENDSEL 0x00000001L
#define CCS_MULTIPLESEL 0x00000002L
#define CCS_SINGLESEL 0x00000004L
#define CCS_AUTOPOSITION 0x00000008L
#define CCS_VERIFYPOINTERS 0x00000010L
#define CCS_READONLY 0x00000020L
#define CCS_MINIRECORDCORE 0x00000040L
#define CCS_MINIICONS 0x00000800L

// Views and window attributes (CNRINFO.flWindowAttr).
#define CV_TEXT 0x00000001L
#define CV_NAME 0x00000002L
#define CV_ICON 0x00000004L
#define CV_DETAIL 0x00000008L
#define CV_FLOW 0x00000010L
#define CV_MINI 0x00000020L
#define CV_TREE 0x00000040L
#define CV_EXACTLENGTH 0x10000000L
#define CA_CONTAINERTITLE 0x00000200L
#define CA_TITLESEPARATOR 0x00000400L
#define CA_TITLELEFT 0x00000800L
#define CA_TITLERIGHT 0x00001000L
#define CA_TITLECENTER 0x00002000L
#define CA_OWNERDRAW 0x00004000L
#define CA_DETAILSVIEWTITLES 0x00008000L
#define CA_ORDEREDTARGETEMPH 0x00010000L
#define CA_DRAWBITMAP 0x00020000L
#define CA_DRAWICON 0x00040000L
#define CA_TITLEREADONLY 0x00080000L

// Column data and title attributes (FIELDINFO.flData, flTitle).
#define CFA_LEFT 0x00000001L
#define CFA_RIGHT 0x00000002L
#define CFA_CENTER 0x00000004L
#define CFA_TOP 0x00000008L
#define CFA_VCENTER 0x00000010L
#define CFA_BOTTOM 0x00000020L
#define CFA_INVISIBLE 0x00000040L
#define CFA_BITMAPORICON 0x00000100L
#define CFA_SEPARATOR 0x00000200L
#define CFA_HORZSEPARATOR 0x00000400L
#define CFA_STRING 0x00000800L
#define CFA_OWNER 0x00001000L
#define CFA_DATE 0x00002000L
#define CFA_TIME 0x00004000L
#define CFA_FIREADONLY 0x00008000L
#define CFA_FITITLEREADONLY 0x00010000L
#define CFA_ULONG 0x00020000L

// Attributes of container messages (long, so that (PRECORDCORE)CMA_END is a clean cast).
#define CMA_TOP 0x0001L  // z-order of inserted records
#define CMA_BOTTOM 0x0002L
#define CMA_FIRST 0x0010L  // position of inserted records and columns
#define CMA_LAST 0x0020L
#define CMA_END 0x0040L
#define CMA_PREV 0x0080L
#define CMA_NEXT 0x0100L
#define CMA_FREE 0x0001L  // CM_REMOVERECORD: free the records
#define CMA_INVALIDATE 0x0002L
// CM_SETCNRINFO: which CNRINFO fields to set.
#define CMA_PSORTRECORD 0x0001L
#define CMA_PFIELDINFOLAST 0x0002L
#define CMA_PFIELDINFOOBJECT 0x0004L
#define CMA_CNRTITLE 0x0008L
#define CMA_DELTA 0x0010L
#define CMA_FLWINDOWATTR 0x0020L
#define CMA_LINESPACING 0x0040L
#define CMA_PTLORIGIN 0x0080L
#define CMA_SLBITMAPORICON 0x0100L
#define CMA_XVERTSPLITBAR 0x0200L

// Record attributes (RECORDCORE.flRecordAttr).
#define CRA_SELECTED 0x00000001L
#define CRA_TARGET 0x00000002L
#define CRA_CURSORED 0x00000004L
#define CRA_INUSE 0x00000008L
#define CRA_FILTERED 0x00000010L
#define CRA_DROPONABLE 0x00000020L
#define CRA_RECORDREADONLY 0x00000040L
#define CRA_EXPANDED 0x00000080L
#define CRA_COLLAPSED 0x00000100L

// Container notifications (WM_CONTROL high word).
#define CN_DRAGAFTER 101
#define CN_DRAGLEAVE 102
#define CN_DRAGOVER 103
#define CN_DROP 104
#define CN_DROPHELP 105
#define CN_ENTER 106  // mp2: PNOTIFYRECORDENTER
#define CN_INITDRAG 107
#define CN_EMPHASIS 108
#define CN_KILLFOCUS 109
#define CN_SCROLL 110
#define CN_QUERYDELTA 111
#define CN_SETFOCUS 112

#define CM_ALLOCDETAILFIELDINFO 0x0330   // mp1: count; returns a chain of FIELDINFO
#define CM_ALLOCRECORD 0x0331            // mp1: extra bytes per record, mp2: count
#define CM_ARRANGE 0x0332
#define CM_ERASERECORD 0x0335
#define CM_FREEDETAILFIELDINFO 0x0338
#define CM_FREERECORD 0x0339             // mp1: array of records, mp2: count
#define CM_INSERTDETAILFIELDINFO 0x033b  // mp1: first FIELDINFO, mp2: PFIELDINFOINSERT
#define CM_INSERTRECORD 0x033c           // mp1: first record, mp2: PRECORDINSERT
#define CM_INVALIDATEDETAILFIELDINFO 0x033d
#define CM_INVALIDATERECORD 0x033e
#define CM_QUERYCNRINFO 0x0340           // mp1: PCNRINFO, mp2: its size
#define CM_QUERYDETAILFIELDINFO 0x0341
#define CM_QUERYRECORD 0x0343            // mp1: record, mp2: MPFROM2SHORT(CMA_FIRST.., CMA_ITEMORDER)
#define CM_QUERYRECORDEMPHASIS 0x0344
#define CM_REMOVEDETAILFIELDINFO 0x0348
#define CM_REMOVERECORD 0x0349  // mp1: array of records, mp2: MPFROM2SHORT(count, CMA_FREE..)
#define CM_SETCNRINFO 0x034c    // mp1: PCNRINFO, mp2: CMA_ flags of the fields to set
#define CM_SETRECORDEMPHASIS 0x034d
#define CMA_ITEMORDER 0x0001L

typedef struct _TREEITEMDESC {
  HBITMAP hbmExpanded;
  HBITMAP hbmCollapsed;
  HPOINTER hptrExpanded;
  HPOINTER hptrCollapsed;
} TREEITEMDESC, *PTREEITEMDESC;

typedef struct _RECORDCORE {
  ULONG cb;
  ULONG flRecordAttr;
  POINTL ptlIcon;
  struct _RECORDCORE* preccNextRecord;
  PSZ pszIcon;
  HPOINTER hptrIcon;
  HPOINTER hptrMiniIcon;
  HBITMAP hbmBitmap;
  HBITMAP hbmMiniBitmap;
  PTREEITEMDESC pTreeItemDesc;
  PSZ pszText;
  PSZ pszName;
  PSZ pszTree;
} RECORDCORE, *PRECORDCORE;

typedef struct _FIELDINFO {
  ULONG cb;
  ULONG flData;
  ULONG flTitle;
  PVOID pTitleData;
  ULONG offStruct;  // offset of the shown field from the start of the record
  PVOID pUserData;
  struct _FIELDINFO* pNextFieldInfo;
  ULONG cxWidth;
} FIELDINFO, *PFIELDINFO;

typedef struct _FIELDINFOINSERT {
  ULONG cb;
  PFIELDINFO pFieldInfoOrder;  // CMA_FIRST, CMA_END or the column to insert after
  ULONG fInvalidateFieldInfo;
  ULONG cFieldInfoInsert;
} FIELDINFOINSERT, *PFIELDINFOINSERT;

typedef struct _RECORDINSERT {
  ULONG cb;
  PRECORDCORE pRecordOrder;  // CMA_FIRST, CMA_END or the record to insert after
  PRECORDCORE pRecordParent;
  ULONG fInvalidateRecord;
  ULONG zOrder;
  ULONG cRecordsInsert;
} RECORDINSERT, *PRECORDINSERT;

typedef struct _CNRINFO {
  ULONG cb;
  PVOID pSortRecord;
  PFIELDINFO pFieldInfoLast;
  PFIELDINFO pFieldInfoObject;
  PSZ pszCnrTitle;
  ULONG flWindowAttr;
  POINTL ptlOrigin;
  ULONG cDelta;
  ULONG cRecords;
  SIZEL slBitmapOrIcon;
  SIZEL slTreeBitmapOrIcon;
  HBITMAP hbmExpanded;
  HBITMAP hbmCollapsed;
  HPOINTER hptrExpanded;
  HPOINTER hptrCollapsed;
  LONG cyLineSpacing;
  LONG cxTreeIndent;
  LONG cxTreeLine;
  ULONG cFields;
  LONG xVertSplitbar;
} CNRINFO, *PCNRINFO;

typedef struct _NOTIFYRECORDENTER {
  HWND hwndCnr;
  ULONG fKey;  // TRUE: Enter key, FALSE: double click
  PRECORDCORE pRecord;  // null: activation of the empty area
} NOTIFYRECORDENTER, *PNOTIFYRECORDENTER;
