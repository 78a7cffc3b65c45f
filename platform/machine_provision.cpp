// A new machine: machine.ini with boot drive C mapped to <machine>/C, and the minimal
// OS/2 tree a new system has on its boot drive. Existing files are never replaced.
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine_state.h"

namespace os2::detail {
namespace {

// The [drives] entry "C =" maps to <machine>/C, which provision_machine_ini creates next to this
// file.
const char machine_ini[] =
    "; The emulated OS/2 machine.\n"
    "[system]\n"
    "boot_drive = C\n"
    "\n"
    "[drives]\n"
    "; a letter with an empty value maps to <machine>/<letter>/, or give a host directory\n"
    "C =\n"
    "\n"
    "[free_space_mb]\n"
    "; C = 500\n"
    "\n"
    "[modules]\n"
    "loaded =\n"
    "\n"
    "[pci]\n"
    "source = sysfs\n";

// Parents come before their children, since each mkdir makes one level: "OS2" before
// "OS2/INSTALL". mkdir errors are ignored, so existing folders stay.
const char* const directories[] = {
    "OS2",           "OS2/INSTALL", "OS2/DLL",  "OS2/BOOT", "OS2/MDOS", "OS2/MDOS/WINOS2",
    "OS2/SYSTEM",    "OS2/HELP",    "OS2/BOOK", "OS2/BITMAP", "OS2/APPS", "OS2/APPS/DLL",
    "OS2/DRIVERS",
};

// Joined with CRLF line ends by config_sys_for, which also puts the boot drive in place of C.
const char* const config_sys[] = {
    "IFS=C:\\OS2\\HPFS.IFS /CACHE:2048 /CRECL:4 /AUTOCHECK:C",
    "PROTSHELL=C:\\OS2\\PMSHELL.EXE",
    "SET USER_INI=C:\\OS2\\OS2.INI",
    "SET SYSTEM_INI=C:\\OS2\\OS2SYS.INI",
    "SET OS2_SHELL=C:\\OS2\\CMD.EXE",
    "SET AUTOSTART=PROGRAMS,TASKLIST,FOLDERS,CONNECTIONS",
    "SET RUNWORKPLACE=C:\\OS2\\PMSHELL.EXE",
    "SET COMSPEC=C:\\OS2\\CMD.EXE",
    "LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;C:\\OS2\\APPS\\DLL;",
    "SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\OS2\\MDOS\\WINOS2;C:\\OS2\\INSTALL;C:\\;C:\\OS2\\MDOS;C:\\OS2\\APPS;",
    "SET DPATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\OS2\\MDOS\\WINOS2;C:\\OS2\\INSTALL;C:\\;C:\\OS2\\BITMAP;C:\\OS2\\MDOS;C:\\OS2\\APPS;",
    "SET PROMPT=$i[$p]",
    "SET HELP=C:\\OS2\\HELP;C:\\OS2\\HELP\\TUTORIAL;",
    "SET GLOSSARY=C:\\OS2\\HELP\\GLOSS;",
    "SET KEYS=ON",
    "SET BOOKSHELF=C:\\OS2\\BOOK",
    "PRIORITY_DISK_IO=YES",
    "FILES=20",
    "BASEDEV=IBMKBD.SYS",
    "BASEDEV=IBM1FLPY.ADD",
    "BASEDEV=IBM1S506.ADD",
    "BASEDEV=OS2DASD.DMD",
    "DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS",
    "DEVICE=C:\\OS2\\BOOT\\DOS.SYS",
    "DEVICE=C:\\OS2\\BOOT\\PMDD.SYS",
    "BUFFERS=90",
    "IOPL=YES",
    "DISKCACHE=D,LW",
    "MAXWAIT=2",
    "MEMMAN=SWAP,PROTECT",
    "SWAPPATH=C:\\OS2\\SYSTEM 2048 2048",
    "BREAK=OFF",
    "THREADS=1024",
    "PRINTMONBUFSIZE=134,134,134",
    "COUNTRY=001,C:\\OS2\\SYSTEM\\COUNTRY.SYS",
    "SET KEYBOARD=US",
    "DEVINFO=KBD,US,C:\\OS2\\KEYBOARD.DCP",
    "CODEPAGE=437,850",
    "DEVINFO=SCR,VGA,C:\\OS2\\BOOT\\VIOTBL.DCP",
    "SET VIDEO_DEVICES=VIO_SVGA",
    "SET VIO_SVGA=DEVICE(BVHVGA,BVHSVGA)",
    "DEVICE=C:\\OS2\\BOOT\\VSVGA.SYS",
    "DEVICE=C:\\OS2\\MDOS\\VEMM.SYS",
    "DOS=LOW,NOUMB",
    "DEVICE=C:\\OS2\\MDOS\\VXMS.SYS /UMB",
    "DEVICE=C:\\OS2\\MDOS\\VDPMI.SYS",
};

// An existing file is left untouched. A failed write is only reported and does not stop
// provisioning.
void write_if_missing(const std::string& path, const std::string& text) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) std::fprintf(stderr, "os2 machine: cannot write %s\n", path.c_str());
}

// The name of an entry of a host folder, whatever its case (OS/2 names ignore it).
bool has_entry(const std::string& folder, const char* name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (strcasecmp(e.path().filename().c_str(), name) == 0) return true;
  return false;
}

// The provisioned CONFIG.SYS names drive C; another boot drive takes its place.
std::string config_sys_for(char letter) {
  std::string text;
  for (const char* line : config_sys) text += std::string(line) + "\r\n";
  // Each "C:\" becomes the boot letter followed by ":\"; the search resumes 3 characters on.
  // "/AUTOCHECK:C" has no backslash, so it is replaced separately. With 'D', "C:\OS2\CMD.EXE"
  // becomes "D:\OS2\CMD.EXE" and "/AUTOCHECK:C" becomes "/AUTOCHECK:D".
  for (size_t at = 0; (at = text.find("C:\\", at)) != std::string::npos; at += 3) text[at] = letter;
  const std::string autocheck = "/AUTOCHECK:C";
  if (size_t at = text.find(autocheck); at != std::string::npos) text[at + autocheck.size() - 1] = letter;
  return text;
}

}  // namespace

void provision_machine_ini(const std::string& dir) {
  write_if_missing(dir + "/machine.ini", machine_ini);
  ::mkdir((dir + "/C").c_str(), 0777);
}

bool provision_boot_drive(const std::string& root, char letter) {
  // An OS2 entry in any case means the drive already has a system: nothing is written and false is
  // returned. Otherwise the tree is created, CONFIG.SYS is written only if no entry of that name
  // exists in any case, and true tells load() that provisioning ran.
  if (has_entry(root, "OS2")) return false;
  for (const char* d : directories) ::mkdir((root + "/" + d).c_str(), 0777);
  if (!has_entry(root, "CONFIG.SYS")) write_if_missing(root + "/CONFIG.SYS", config_sys_for(letter));
  return true;
}

}  // namespace os2::detail
