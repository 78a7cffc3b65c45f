// The display detection on the welcome page against the demo's driver table, with the
// machine's PCI bus given by a file of functions: each result and its message.
#include "demo_machine.h"

namespace {

using namespace e2e;

struct Case {
  const char* what;
  const char* pci;            // empty: no OEMHLP$ driver
  const char* message;        // expected beginning of the message, or null
};

const Case cases[] = {
    {"0: listed with status 0", "00:02.0 vendor=8086 device=0162 class=030000 command=0007\n", nullptr},
    {"-1: listed with status 1", "00:02.0 vendor=8086 device=7121 class=030000 command=0007\n",
     "Unsupported PCI display device detected."},
    {"-2: not listed", "00:00.0 vendor=8086 device=0D57 class=0600 command=0006\n"
                       "01:00.0 vendor=1002 device=FFFE class=030000 command=0007\n",
     "Unsupported PCI display device detected."},
    {"-2: a disabled line in the table does not count",
     "00:02.0 vendor=5333 device=9102 class=030000 command=0007\n", "Unsupported PCI display device detected."},
    {"-3: no display function", "00:1f.0 vendor=8086 device=2918 class=0601 command=0007\n",
     "No PCI display device has been detected in your system."},
    {"-3: display function disabled", "00:02.0 vendor=8086 device=0162 class=030000 command=0000\n",
     "No PCI display device has been detected in your system."},
    {"-3: no OEMHLP$ driver", "", "No PCI display device has been detected in your system."},
};

TEST(PciDetection, ResultsAndMessages) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoMachine m({.pci = c.pci});
    run_result r = m.run("329 press 371\n330 press 371\n331 press 258\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331}));
    std::vector<std::string> boxes = m.boxes();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.empty()) << r.err;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << r.err;
      EXPECT_TRUE(starts_with(boxes[0], c.message)) << boxes[0];
      EXPECT_TRUE(ends_with(boxes[0], "built-in VESA BIOS.|OK")) << boxes[0];
    }
    EXPECT_FALSE(m.exists('C', "driver.tab"));
    EXPECT_FALSE(m.exists('C', "OS2/INSTALL/KPINST.LOG"));
  }
}

}  // namespace
