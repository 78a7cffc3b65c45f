// The Workplace Shell store: objects found by id, destroyed by handle (a folder with
// its contents), and the store given back as it stood before they were created.
#include "machine_fixture.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

class WpsStore : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standard_machine();
    put_file(c("OS2/readme.txt"), "x");
  }
  std::string store() const { return file_text(c("OS2/WPSOBJ.TXT")); }
  static HOBJECT folder(const char* id, const char* location) {
    return WinCreateObject("WPFolder", id, (std::string("OBJECTID=") + id).c_str(), location, CO_UPDATEIFEXISTS);
  }
};

TEST_F(WpsStore, QueryFindsObjectsById) {
  HOBJECT made = folder("<QVX_FOLDER>", "<WP_DESKTOP>");
  ASSERT_NE(made, NULLHANDLE);
  EXPECT_EQ(WinQueryObject("<qvx_folder>"), made);
  EXPECT_EQ(WinQueryObject("<QVX_OTHER>"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject("QVX_FOLDER"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject(nullptr), NULLHANDLE);
}

TEST_F(WpsStore, DestroyingAFolderTakesItsContentsAlongAndLeavesOthers) {
  ASSERT_NE(folder("<KEEP>", "<WP_DESKTOP>"), NULLHANDLE);
  std::string before = store();
  HOBJECT outer = folder("<OUTER>", "<WP_DESKTOP>");
  ASSERT_NE(folder("<INNER>", "<OUTER>"), NULLHANDLE);
  ASSERT_NE(WinCreateObject("WPProgram", "Tool", "EXENAME=x.exe;OBJECTID=<TOOL>", "<INNER>", CO_UPDATEIFEXISTS),
            NULLHANDLE);
  ASSERT_NE(WinCreateObject("WPShadow", "Read", "SHADOWID=C:\\OS2\\readme.txt;OBJECTID=<READ>;", "<KEEP>",
                            CO_UPDATEIFEXISTS),
            NULLHANDLE);
  HOBJECT shadow = WinQueryObject("<READ>");

  EXPECT_EQ(WinDestroyObject(outer), TRUE);
  for (const char* gone : {"<OUTER>", "<INNER>", "<TOOL>"}) EXPECT_EQ(WinQueryObject(gone), NULLHANDLE) << gone;
  EXPECT_NE(WinQueryObject("<KEEP>"), NULLHANDLE);
  EXPECT_EQ(WinDestroyObject(shadow), TRUE);
  EXPECT_EQ(store(), before);
}

TEST_F(WpsStore, DestroyingWhatIsGoneFails) {
  HOBJECT made = folder("<ONCE>", "<WP_DESKTOP>");
  EXPECT_EQ(WinDestroyObject(made), TRUE);
  EXPECT_FALSE(host_exists(c("OS2/WPSOBJ.TXT")));  // the last object took the store with it
  EXPECT_EQ(WinDestroyObject(made), FALSE);
  EXPECT_EQ(WinDestroyObject(NULLHANDLE), FALSE);
}

}  // namespace
