// The destination page: which drives are listed, the preselection, the directory
// container's records and browsing, and the entry field.
#include <algorithm>

#include "wizard_fixture.h"
#include "wizard/destination.h"
#include "wizard/pages.h"

namespace {

using namespace wiztest;

class DestinationPage : public WizardPageTest {
 protected:
  // Each test starts browsing from C:\; the page moves browse_path to the selected drive's root,
  // as the tests below check.
  void SetUp() override {
    WizardPageTest::SetUp();
    strcpy(browse_path, "C:\\");
  }
  // The records' names sorted, so the expectations hold whatever order the directory listing
  // returns.
  std::vector<std::string> record_names(HWND page) {
    std::vector<std::string> names;
    for (const pm::RecordView& r : control_view(page, ID_DIRECTORY_LIST).records) names.push_back(r.name);
    std::sort(names.begin(), names.end());  // the file system's order is not fixed
    return names;
  }
  std::string entry(HWND page) { return control_view(page, ID_DESTINATION).text; }
};

// D with exactly 15 megabytes is listed and E with 14 is not, so the bar is 15 inclusive; index 1
// is D, the drive passed last to make_machine.
TEST_F(DestinationPage, ListsDrivesWithFifteenMegabytesAndPreselectsTheBootDrive) {
  make_machine("C =\nD =\nE =\nF =\n", "C = 500\nD = 15\nE = 14\nF = 2000\n", 'D');
  fs::create_directories(host('D', "Apps/Utils"));
  fs::create_directories(host('D', "Games"));
  std::vector<std::string> items, root_records;
  int selection = -1;
  std::string entry_text;
  show_page(PAGE_DESTINATION, [&](HWND top) {
    pm::View drives = control_view(top, ID_DRIVE_LIST);
    items = drives.items;
    selection = drives.selection;
    root_records = record_names(top);
    entry_text = entry(top);
    return pm::user::press(top, ID_EXIT).empty();
  });
  EXPECT_EQ(items, (std::vector<std::string>{"Drive C: 500 megabytes free.", "Drive D: 15 megabytes free.",
                                             "Drive F: 2000 megabytes free."}));
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(browse_path, std::string("D:\\"));
  // A root lists no "." and no ".." (OS2: the system the boot drive was given).
  EXPECT_EQ(root_records, (std::vector<std::string>{"Apps", "Games", "OS2"}));
  // The entry field shows the previous installation's directory, not the browse path.
  EXPECT_EQ(entry_text, "D:\\QVX");
}

// C has only 14 megabytes and is left out, so D becomes item 0 and the browse path follows it to
// D.
TEST_F(DestinationPage, WithoutTheBootDriveTheFirstDriveIsSelected) {
  make_machine("C =\nD =\nE =\n", "C = 14\nD = 40\nE = 50\n", 'C');
  int selection = -1;
  show_page(PAGE_DESTINATION, [&](HWND top) {
    selection = control_view(top, ID_DRIVE_LIST).selection;
    return pm::user::press(top, ID_EXIT).empty();
  });
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(browse_path[0], 'D');
}

// Each step first records the entry field and records left by the previous step's action, then
// acts; step 0 only acts, so six views are seen for seven steps.
TEST_F(DestinationPage, BrowsingDownUpAndAcrossDrives) {
  make_machine("C =\nD =\n", "C = 500\nD = 500\n", 'C');
  fs::create_directories(host('C', "OS2/MDOS"));
  fs::create_directories(host('C', "OS2/DLL"));
  fs::create_directories(host('D', "OS2"));
  std::vector<std::pair<std::string, std::vector<std::string>>> seen;  // entry field, records
  std::string user_path_after;
  auto look = [&](HWND top) { seen.emplace_back(entry(top), record_names(top)); };
  show_page(PAGE_DESTINATION, [&, step = 0](HWND top) mutable {
    switch (step++) {
      case 0: return pm::user::activate(top, ID_DIRECTORY_LIST, "OS2").empty();
      case 1: look(top); return pm::user::activate(top, ID_DIRECTORY_LIST, "MDOS").empty();
      case 2: look(top); return pm::user::activate(top, ID_DIRECTORY_LIST, "..").empty();
      // An empty name activates no record, so the view after it must equal the one before.
      case 3: look(top); return pm::user::activate(top, ID_DIRECTORY_LIST, "").empty();  // no record
      case 4: look(top); return pm::user::select_matching(top, ID_DRIVE_LIST, "Drive D:*").empty();
      case 5: look(top); return pm::user::activate(top, ID_DIRECTORY_LIST, "..").empty();
      case 6: look(top); return pm::user::press(top, ID_EXIT).empty();
      default: return false;
    }
  });
  using Records = std::vector<std::string>;
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("C:\\OS2"), Records{"..", "DLL", "MDOS"}));
  EXPECT_EQ(seen[1], std::make_pair(std::string("C:\\OS2\\MDOS"), Records{".."}));
  EXPECT_EQ(seen[2], std::make_pair(std::string("C:\\OS2"), Records{"..", "DLL", "MDOS"}));
  EXPECT_EQ(seen[3], seen[2]);  // the empty area activates nothing
  // Another drive keeps "\OS2" behind the new letter.
  EXPECT_EQ(seen[4], std::make_pair(std::string("D:\\OS2"), Records{".."}));
  EXPECT_EQ(seen[5], std::make_pair(std::string("D:\\"), Records{"OS2"}));
}

TEST_F(DestinationPage, ADriveWithoutTheDirectoryFallsBackToItsRoot) {
  make_machine("C =\nD =\n", "C = 500\nD = 500\n", 'C');
  fs::create_directories(host('C', "Deep/Er"));
  fs::create_directories(host('D', "Apps"));
  std::vector<std::string> records;
  show_page(PAGE_DESTINATION, [&, step = 0](HWND top) mutable {
    switch (step++) {
      case 0: return pm::user::activate(top, ID_DIRECTORY_LIST, "Deep").empty();
      case 1: return pm::user::select_matching(top, ID_DRIVE_LIST, "Drive D:*").empty();
      case 2: records = record_names(top); return pm::user::press(top, ID_EXIT).empty();
      default: return false;
    }
  });
  // D:\Deep does not exist: the listing is of D:\, so every directory there is in reach.
  EXPECT_EQ(browse_path, std::string("D:\\"));
  EXPECT_EQ(records, std::vector<std::string>{"Apps"});
}

// One trailing backslash is dropped from the typed path, so "D:\" becomes "D:", while a lowercase
// path is kept exactly as typed; each Next returns 0 and moves on to PAGE_DRIVER_OPTIONS.
TEST_F(DestinationPage, NextTakesTheTypedPathWithoutOneTrailingBackslash) {
  make_machine("C =\nD =\n", "C = 500\nD = 500\n", 'C');
  struct { const char* typed; const char* user_path; } cases[] = {
      {"D:\\APPS\\", "D:\\APPS"}, {"D:\\", "D:"}, {"c:\\qvx", "c:\\qvx"}};
  for (const auto& c : cases) {
    ULONG result = show_page(PAGE_DESTINATION, [&, step = 0](HWND top) mutable {
      if (step++ == 0) return pm::user::type(top, ID_DESTINATION, c.typed).empty();
      return pm::user::press(top, ID_NEXT).empty();
    });
    EXPECT_EQ(result, 0u);
    EXPECT_STREQ(user_path, c.user_path) << c.typed;
    EXPECT_EQ(current_page_index, PAGE_DRIVER_OPTIONS);
  }
}

}  // namespace
