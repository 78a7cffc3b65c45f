// The installer's entry point: start-up, then the wizard loop.
#include "core/messages.h"
#include "core/outcome.h"
#include "core/payload.h"
#include "core/startup.h"
#include "core/stub_mark.h"
#include "core/state.h"
#include "uninstall/uninstall.h"
#include "wizard/unattended.h"
#include "wizard/wizard.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

// Nothing reads it at run time: it stays in the image for the payload builder to find.
[[gnu::used]] const char stub_mark[] = STUB_MARK_TEXT;

constexpr ULONG FIRST_PAGE_DIALOG = 330;
constexpr ULONG REQUIRED_FREE_MEGABYTES = 15;
constexpr ULONG REQUIRED_FREE_MEGABYTES_WITH_DRIVER = 2;

void refuse_short_boot_drive(ULONG megabytes) {
  message_box("At least %d megabytes of free disk space must be available on the boot drive!",
              int(megabytes));
  exit(4);
}

// 15 free megabytes on the boot drive, or 2 when the driver architecture is already
// installed (its marker file exists).
void check_boot_drive_space() {
  ULONG drive = ULONG(boot_drive_letter[0] - 64);
  if (free_megabytes(drive) >= REQUIRED_FREE_MEGABYTES) return;
  FILE* marker = fopen(driver_marker_path, "rb");
  if (!marker) refuse_short_boot_drive(REQUIRED_FREE_MEGABYTES);
  fclose(marker);
  if (free_megabytes(drive) < REQUIRED_FREE_MEGABYTES_WITH_DRIVER)
    refuse_short_boot_drive(REQUIRED_FREE_MEGABYTES_WITH_DRIVER);
}

}  // namespace

int main(int argc, char** argv) {
  HAB anchor_block = WinInitialize(0);
  HMQ message_queue = WinCreateMsgQueue(anchor_block, 0);
  int unattended = take_response_file_option(argc, argv);

  own_executable_stream = fopen(argv[0], "rb");
  if (uninstall_requested(argc, argv)) return run_uninstaller(argc, argv);
  if (!own_executable_stream) {
    message_box("Could not open SFX archive for reading!");
    exit(1);
  }
  if (!load_setup_header()) {
    message_box("Could not load all required variables!");
    exit(3);
  }
  set_install_drive_root(default_install_drive_root);
  query_boot_drive();
  check_boot_drive_space();
  if (unattended) return run_unattended(anchor_block);

  // Each page moves the current page index and ends with 0 (show the page the index
  // names now) or 1 (end the wizard); DID_ERROR means a page could not be created.
  current_page_index = -1;
  ULONG result;
  do {
    result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, wizard_dialog_proc, NULLHANDLE,
                       ULONG(int(FIRST_PAGE_DIALOG) + current_page_index), nullptr);
  } while (result != 1 && result != DID_ERROR);

  WinDestroyMsgQueue(message_queue);
  WinTerminate(anchor_block);
  return installer_exit_status();
}
