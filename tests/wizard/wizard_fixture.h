// In-process runs of single wizard pages: an emulated machine in a temporary
// directory, a PM anchor block for the test thread, the installer state of a loaded
// setup header, and a user written as code that looks at the page and acts on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/machine.h"
#include "platform/os2.h"
#include "platform/pm/screen.h"
#include "platform/pm/test_driver.h"
#include "platform/pm/user_input.h"
#include "core/state.h"
#include "wizard/wizard.h"

namespace wiztest {

namespace fs = std::filesystem;

class WizardPageTest : public ::testing::Test {
 protected:
  // machine.ini [drives] and [free_space_mb] lines, boot drive letter.
  void make_machine(const std::string& drives, const std::string& free_space, char boot) {
    std::string pattern = (fs::temp_directory_path() / "qvx-wizard-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::ofstream(dir_ / "machine.ini") << "[system]\nboot_drive = " << boot << "\n[drives]\n" << drives
                                        << "[free_space_mb]\n" << free_space << "[pci]\nsource = none\n";
    for (size_t at = 0; (at = drives.find(" =", at)) != std::string::npos; at++)
      fs::create_directories(dir_ / drives.substr(at - 1, 1));
    os2::use_machine_for_tests(dir_.string());
    boot_drive_letter[0] = boot;
    install_log_path[0] = boot;
  }
  void SetUp() override {
    static char title[] = "Lumetra Quorvix Setup";
    setup_title = title;
    picture_width = 100;
    picture_height = 275;
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
  }
  void TearDown() override {
    EXPECT_EQ(pm::test::failure(), "");
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    boot_drive_letter[0] = 'C';
    install_log_path[0] = 'C';
    strcpy(initial_destination_directory, "C:\\QVX");
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // Shows the page of `index` with the wizard's dialog procedure; `user` is called with
  // the page (or whatever is on top) whenever the program waits. Returns the dialog's
  // result.
  ULONG show_page(int index, std::function<bool(HWND)> user) {
    pm::test::use_user(std::move(user));
    current_page_index = index;
    return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, wizard_dialog_proc, NULLHANDLE, 330 + index, nullptr);
  }

  fs::path host(char drive, const std::string& path) const { return dir_ / std::string(1, drive) / path; }

  fs::path dir_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

inline pm::View view_of(HWND window) {
  pm::View v;
  pm::snapshot_window(window, v);
  return v;
}
inline pm::View control_view(HWND page, ULONG id) { return view_of(WinWindowFromID(page, id)); }

// Position of a window relative to its parent, in pixels.
inline SWP position(HWND page, ULONG id) {
  SWP swp = {};
  WinQueryWindowPos(id ? WinWindowFromID(page, id) : page, &swp);
  return swp;
}

}  // namespace wiztest
