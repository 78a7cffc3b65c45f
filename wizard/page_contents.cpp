// What the pages do when they open: the display detection on the welcome page, the
// licence text, the destination page, the start of the installation and the end of
// the install log on the completion page.
#include <cstdlib>

#include "ace/extract.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/variables.h"
#include "hw/pci.h"
#include "install/install_log.h"
#include "install/install_thread.h"
#include "wizard/destination.h"
#include "wizard/mle_import.h"
#include "wizard/pages.h"
#include "platform/crt.h"

namespace {

// The installation thread gets a 32 KB stack.
const unsigned worker_stack_size = 0x8000;

// This notice is shown when the display detection returns -3.
const char* const no_pci_display_text =
    "No PCI display device has been detected in your system. Non-PCI display devices cannot "
    "be automatically detected during the installation process.  Lumetra Quorvix supports "
    "most non-PCI devices, but you will need to complete the Lumetra Quorvix installation to "
    "determine if your graphics chip is fully supported. If your chip is not supported "
    "directly, Lumetra Quorvix will not be hardware accelerated, but it should still be able "
    "to display high resolution modes using your graphics chip's built-in VESA BIOS.";

// This notice is shown when the display detection returns -1 or -2.
const char* const unsupported_display_text =
    "Unsupported PCI display device detected. Lumetra Quorvix does not currently support your "
    "graphics chip in hardware accelerated mode. If you choose to continue installation, "
    "Lumetra Quorvix will not be hardware accelerated, but it should still be able to display "
    "high resolution modes using your graphics chip's built-in VESA BIOS.";

void enable(HWND page, ULONG id, BOOL on) { WinEnableControl(page, id, on); }

void init_welcome(HWND page) {
  // The expanded title is heap memory owned here, freed once the control has its text.
  char* title = expand_variables("Welcome to Lumetra Quorvix %WEB_VER%");
  WinSetDlgItemText(page, ID_TITLE, title);
  free(title);
  // The product package is selected on every visit to the welcome page, and the display detection
  // runs each time too.
  select_product_packages();
  enable(page, ID_BACK, TRUE);
  enable(page, ID_NEXT, TRUE);
  enable(page, ID_EXIT, TRUE);
  detect_display();
}

void init_licence(HWND page) {
  // Returning to the licence page restores the checkmark the user already gave.
  if (licence_accepted_flag) WinCheckButton(page, ID_LICENCE_AGREE, 1);
  // The licence is extracted to a file, read into the MLE, then deleted. If it cannot be opened,
  // nothing is imported and the file is not removed.
  extract_wizard_file("license.txt");
  FILE* text = fopen("license.txt", "rb");
  if (text != nullptr) {
    import_text(WinWindowFromID(page, ID_LICENCE_TEXT), text);
    fclose(text);
    remove("license.txt");
  }
  enable(page, ID_BACK, TRUE);
  enable(page, ID_NEXT, TRUE);
}

// Back and Next are disabled before the thread starts, so the page cannot be left by them while
// installing.
void init_progress(HWND page) {
  enable(page, ID_BACK, FALSE);
  enable(page, ID_NEXT, FALSE);
  start_installation();
}

}  // namespace

void select_product_packages() { package_selection[1] = 1; }

void detect_display() {
  extract_wizard_file("driver.tab");
  // The detection gets an argument vector: a count of 2, and a null entry after the two writable
  // strings.
  char program[] = "install", table[] = "driver.tab";
  char* arguments[] = {program, table, nullptr};
  pci_detection_result = pci_detect_display(2, arguments);
  // Any result other than -3, -2 or -1 shows no notice. The result stays in pci_detection_result.
  if (pci_detection_result == -3) message_box("%s", no_pci_display_text);
  else if (pci_detection_result == -2 || pci_detection_result == -1) message_box("%s", unsupported_display_text);
  // The table file is removed once the detection has run.
  remove("driver.tab");
}

// A null stack pointer passed to _beginthread lets the runtime allocate the stack of the given
// size.
void start_installation() { _beginthread(install_thread, nullptr, worker_stack_size, nullptr); }

// Only the page at current_page_index is set up, so the index must already name the page being
// opened.
void init_page_contents(HWND page) {
  switch (current_page_index) {
    case PAGE_WELCOME: init_welcome(page); break;
    case PAGE_LICENCE: init_licence(page); break;
    case PAGE_INSTALLATION_TYPE:
      WinCheckButton(page, express_installation_flag ? ID_CHOICE1 : ID_CHOICE2, 1);
      enable(page, ID_BACK, TRUE);
      enable(page, ID_NEXT, TRUE);
      break;
    case PAGE_DESTINATION:
      destination_page_init(page);
      enable(page, ID_BACK, TRUE);
      enable(page, ID_NEXT, TRUE);
      break;
    case PAGE_DRIVER_OPTIONS:
      WinCheckButton(page, activate_driver_flag ? ID_CHOICE1 : ID_CHOICE2, 1);
      enable(page, ID_BACK, TRUE);
      enable(page, ID_NEXT, TRUE);
      break;
    case PAGE_CONFIRMATION:
      enable(page, ID_BACK, TRUE);
      enable(page, ID_NEXT, TRUE);
      break;
    case PAGE_PROGRESS: init_progress(page); break;
    case PAGE_COMPLETION: init_completion(page); break;
    default: break;  // the notice page keeps what its template gives
  }
}
