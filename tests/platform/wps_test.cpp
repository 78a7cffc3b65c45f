// The Workplace Shell store: objects found by id, destroyed by handle (a folder with
// its contents), and the store given back as it stood before they were created.
#include "machine_fixture.h"
#include "platform/fault_injection.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

// Each test starts from a standard machine with C:\OS2\readme.txt present, so that a shadow has a
// real file to point at.
class WpsStore : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standard_machine();
    put_file(c("OS2/readme.txt"), "x");
  }
  // The whole text of the store file, so tests can compare its state before and after.
  std::string store() const { return file_text(c("OS2/WPSOBJ.TXT")); }
  static HOBJECT folder(const char* id, const char* location) {
    // The object id is given both as the id argument and as an OBJECTID setting, so WinQueryObject
    // can find the folder again.
    return WinCreateObject("WPFolder", id, (std::string("OBJECTID=") + id).c_str(), location, CO_UPDATEIFEXISTS);
  }
};

TEST_F(WpsStore, QueryFindsObjectsById) {
  HOBJECT made = folder("<QVX_FOLDER>", "<WP_DESKTOP>");
  ASSERT_NE(made, NULLHANDLE);
  // Lookup ignores case, but the angle brackets are part of the id: the bare name finds nothing.
  EXPECT_EQ(WinQueryObject("<qvx_folder>"), made);
  EXPECT_EQ(WinQueryObject("<QVX_OTHER>"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject("QVX_FOLDER"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject(nullptr), NULLHANDLE);
  // The shell's own folders exist without the store, and stay.
  HOBJECT desktop = WinQueryObject("<wp_desktop>");
  EXPECT_NE(desktop, NULLHANDLE);
  EXPECT_NE(desktop, made);
  // The shell's own folders cannot be destroyed, and they remain queryable with the same handle.
  EXPECT_EQ(WinDestroyObject(desktop), FALSE);
  EXPECT_EQ(WinQueryObject("<WP_DESKTOP>"), desktop);
}

TEST_F(WpsStore, DestroyingAFolderTakesItsContentsAlongAndLeavesOthers) {
  ASSERT_NE(folder("<KEEP>", "<WP_DESKTOP>"), NULLHANDLE);
  // Taken after <KEEP> exists, so destroying everything made afterwards must give back this exact
  // text.
  std::string before = store();
  HOBJECT outer = folder("<OUTER>", "<WP_DESKTOP>");
  ASSERT_NE(folder("<INNER>", "<OUTER>"), NULLHANDLE);
  ASSERT_NE(WinCreateObject("WPProgram", "Tool", "EXENAME=x.exe;OBJECTID=<TOOL>", "<INNER>", CO_UPDATEIFEXISTS),
            NULLHANDLE);
  ASSERT_NE(WinCreateObject("WPShadow", "Read", "SHADOWID=C:\\OS2\\readme.txt;OBJECTID=<READ>;", "<KEEP>",
                            CO_UPDATEIFEXISTS),
            NULLHANDLE);
  HOBJECT shadow = WinQueryObject("<READ>");

  // <INNER> sits in <OUTER> and <TOOL> in <INNER>, so one destroy removes contents two levels
  // deep.
  EXPECT_EQ(WinDestroyObject(outer), TRUE);
  for (const char* gone : {"<OUTER>", "<INNER>", "<TOOL>"}) EXPECT_EQ(WinQueryObject(gone), NULLHANDLE) << gone;
  EXPECT_NE(WinQueryObject("<KEEP>"), NULLHANDLE);
  // The shadow lives in <KEEP>, not in <OUTER>'s tree, so it survived and has to be destroyed on
  // its own before the store matches.
  EXPECT_EQ(WinDestroyObject(shadow), TRUE);
  EXPECT_EQ(store(), before);
}

TEST_F(WpsStore, TheLastErrorTellsARefusalFromAStoreThatCannotBeWritten) {
  // An unknown location is a refusal: PMERR_INVALID_PARAMETER, not a disk error.
  EXPECT_EQ(WinCreateObject("WPFolder", "F", "", "<NOWHERE_KNOWN>", CO_UPDATEIFEXISTS), NULLHANDLE);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_PARAMETER));
  setenv("OS2_FAULT_WRITE", "1", 1);
  // The fault setting is read again only on reset, so a reset follows both setting and clearing
  // the variable; the second keeps later tests free of faults.
  os2::reset_fault_injection();
  HOBJECT made = folder("<FULL>", "<WP_DESKTOP>");
  unsetenv("OS2_FAULT_WRITE");
  os2::reset_fault_injection();
  EXPECT_EQ(made, NULLHANDLE);
  EXPECT_EQ(WinGetLastError(0), ERRORID(ERROR_DISK_FULL));
  EXPECT_EQ(WinQueryObject("<FULL>"), NULLHANDLE);
  // A failed write leaves no store file behind.
  EXPECT_FALSE(host_exists(c("OS2/WPSOBJ.TXT")));
}

TEST_F(WpsStore, DestroyingWhatIsGoneFails) {
  HOBJECT made = folder("<ONCE>", "<WP_DESKTOP>");
  EXPECT_EQ(WinDestroyObject(made), TRUE);
  EXPECT_FALSE(host_exists(c("OS2/WPSOBJ.TXT")));  // the last object took the store with it
  // A handle that is already destroyed, and NULLHANDLE, both give FALSE rather than an error code.
  EXPECT_EQ(WinDestroyObject(made), FALSE);
  EXPECT_EQ(WinDestroyObject(NULLHANDLE), FALSE);
}

}  // namespace
