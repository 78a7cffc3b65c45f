// A new machine: machine.ini with boot drive C mapped to <machine>/C, and the minimal
// OS/2 tree a first run expects on the boot drive. Existing files are never replaced.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine_state.h"

namespace os2::detail {
namespace {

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

const char* const directories[] = {
    "OS2",           "OS2/INSTALL", "OS2/DLL",  "OS2/BOOT", "OS2/MDOS", "OS2/MDOS/WINOS2",
    "OS2/SYSTEM",    "OS2/HELP",    "OS2/BOOK", "OS2/BITMAP", "OS2/APPS", "OS2/APPS/DLL",
    "OS2/DRIVERS",
};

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

void write_if_missing(const std::string& path, const std::string& text) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) std::fprintf(stderr, "os2 machine: cannot write %s\n", path.c_str());
}

}  // namespace

void provision(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  write_if_missing(dir + "/machine.ini", machine_ini);
  const std::string c = dir + "/C";
  if (::mkdir(c.c_str(), 0777) != 0 && errno != EEXIST) return;
  for (const char* d : directories) ::mkdir((c + "/" + d).c_str(), 0777);
  std::string text;
  for (const char* line : config_sys) text += std::string(line) + "\r\n";
  write_if_missing(c + "/CONFIG.SYS", text);
}

}  // namespace os2::detail
