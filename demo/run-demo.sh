#!/usr/bin/env bash
# Runs the demo installer (Lumetra Quorvix 7.0) on a fresh emulated OS/2 machine.
#
#   bash demo/run-demo.sh BUILD_DIR                 in this terminal (OS2_PM=tty)
#   bash demo/run-demo.sh BUILD_DIR --unattended    an unattended express installation
#                                                   from a response file (SETUP /R:FILE)
#
# The machine is BUILD_DIR/demo-machine, made anew on every run. Its PCI bus is the
# host's own (sysfs), so the welcome page checks the display adapter of this computer;
# set QVX_DEMO_PCI to a file of PCI functions (see platform/device_pci.h) to pretend
# another one.
set -euo pipefail

usage() { echo "usage: bash demo/run-demo.sh BUILD_DIR [--unattended]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build_dir=$(cd "$1" && pwd)
unattended=no
case "${2:-}" in
  "") ;;
  --unattended) unattended=yes ;;
  *) usage ;;
esac

installer=$build_dir/demo/qvxsetup.exe
if [ ! -x "$installer" ]; then
  echo "run-demo: $installer is missing; build first (cmake --build $build_dir)" >&2
  exit 1
fi

pci_source=sysfs
if [ -n "${QVX_DEMO_PCI:-}" ]; then
  pci_source=$(realpath "$QVX_DEMO_PCI")
fi

machine=$build_dir/demo-machine
rm -rf "$machine"
mkdir -p "$machine"
# The platform provisions a new machine on first use: machine.ini, drive C with a
# minimal OS/2 tree and CONFIG.SYS. A D: drive gives the destination page a choice.
mkdir -p "$machine/D/Apps"
cat > "$machine/machine.ini" <<INI
; The demo machine, made by demo/run-demo.sh.
[system]
boot_drive = C

[drives]
C =
D =

[modules]
loaded =

[pci]
source = $pci_source
INI
# Provision the boot drive's OS/2 tree as a first run of the platform would.
mkdir -p "$machine/C/OS2/INSTALL" "$machine/C/OS2/DLL" "$machine/C/OS2/BOOT" "$machine/C/OS2/DRIVERS"
printf '%s\r\n' \
  'IFS=C:\OS2\HPFS.IFS /CACHE:2048 /CRECL:4 /AUTOCHECK:C' \
  'PROTSHELL=C:\OS2\PMSHELL.EXE' \
  'SET USER_INI=C:\OS2\OS2.INI' \
  'SET SYSTEM_INI=C:\OS2\OS2SYS.INI' \
  'SET COMSPEC=C:\OS2\CMD.EXE' \
  'LIBPATH=.;C:\OS2\DLL;C:\OS2\MDOS;C:\;C:\OS2\APPS\DLL;' \
  'SET PATH=C:\OS2;C:\OS2\SYSTEM;C:\OS2\INSTALL;C:\;C:\OS2\MDOS;C:\OS2\APPS;' \
  'BASEDEV=IBMKBD.SYS' \
  'DEVICE=C:\OS2\BOOT\TESTCFG.SYS' > "$machine/C/CONFIG.SYS"

status=0
if [ "$unattended" = yes ]; then
  # The response file lies on the machine, as the installer reads it as OS/2 sees it.
  cat > "$machine/C/QVX.RSP" <<'RESPONSE'
# Lumetra Quorvix, unattended: express installation, driver activated, restart
AcceptLicense = yes
InstallType   = express
Overwrite     = newer
Restart       = yes
Log           = C:\QVXSETUP.LOG
RESPONSE
  OS2_MACHINE=$machine OS2_PM=headless "$installer" '/R:C:\QVX.RSP' || status=$?
else
  OS2_MACHINE=$machine OS2_PM=tty "$installer" || status=$?
fi

echo
echo "The installer ended with exit code $status. Look at the result on the demo machine:"
echo "  machine            $machine"
echo "  product (express)  $machine/C/QVX"
echo "  driver files       $machine/C/OS2/DRIVERS/VORTANE"
echo "  install log        $machine/C/OS2/INSTALL/KPINST.LOG"
echo "  CONFIG.SYS         $machine/C/CONFIG.SYS (the old one: CONFIG.QVX)"
echo "  setup command log  $machine/C/QVX/disk/setup.log"
echo "  desktop objects    $machine/C/OS2/WPSOBJ.TXT"
if [ -f "$machine/restart-requested" ]; then
  echo "  restart request    $machine/restart-requested"
fi
if [ "$unattended" = yes ]; then
  echo "  response file      $machine/C/QVX.RSP"
  echo "  response log       $machine/C/QVXSETUP.LOG"
fi
exit "$status"
