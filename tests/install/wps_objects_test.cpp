// Workplace Shell objects: the four lists of the setup header, the setup strings built
// for WinCreateObject, the log lines, and the store on the boot drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine_support.h"
#include "install/wps_objects.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/fault_injection.h"

using namespace enginetest;
using lines = std::vector<std::string>;
using object = std::map<std::string, std::string>;

namespace {

// The objects of the store, each as its "key = value" lines.
std::vector<object> store_objects() {
  // Each line that starts with "[object " opens a new map, and each later "key = value" line goes
  // into the newest map. Key lines that come before the first header are dropped because objects
  // is still empty. A last line with no newline runs to the end of the text.
  std::vector<object> objects;
  std::string text = read_file(host("C:\\OS2\\WPSOBJ.TXT"));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Stepping past the newline sets start to size + 1 after the last line, which ends the loop.
    start = end + 1;
    // rfind with position 0 tests only for a prefix.
    if (line.rfind("[object ", 0) == 0) {
      objects.emplace_back();
    } else if (size_t eq = line.find(" = "); eq != std::string::npos && !objects.empty()) {
      // Skipping eq + 3 passes the " = " separator. A repeated key in one object keeps its last
      // value.
      objects.back()[line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  return objects;
}

// Builds the five keys that the tests compare. The handle is left out because its value is not
// fixed.
object expect_object(const char* class_name, const char* title, const char* location,
                     const char* id, const char* setup) {
  return {{"class", class_name}, {"title", title}, {"location", location}, {"objectid", id},
          {"setup", setup}};
}

// Handles differ from run to run, so the store is compared to the fixed expectations without them.
object without_handle(object o) {
  o.erase("handle");
  return o;
}

class WpsObjects : public ::testing::Test {
 protected:
  // Removing the store makes every test start with no objects, and the error_code overload does
  // not throw when the file is missing.
  void SetUp() override {
    std::error_code ignored;
    (fs::remove)(host("C:\\OS2\\WPSOBJ.TXT"), ignored);
    // %USERPATH% expands to D:\EXAMPLE. readme.txt is written there because WinCreateObject
    // refuses a shadow of a missing file.
    strcpy(user_path, "D:\\EXAMPLE");
    write_file(host("D:\\EXAMPLE\\readme.txt"), "read me");
  }
  void TearDown() override {
    // Later tests in this file must not inherit these lists or this user path.
    wps_folder_list = wps_program_list = wps_shadow_list = wps_object_list = nullptr;
    strcpy(user_path, "C:\\QVX");
  }
  void set_example_lists() {
    // A folder entry has five fields: title, icon, location, object id and setup. The program list
    // holds two six-field entries in one string, and the second ends with an empty setup.
    wps_folder_list = header_text("Example^Tools,,<WP_DESKTOP>,<EXAMPLE_FOLDER>,ICONVIEW=NONGRID;OPEN=NO;");
    wps_program_list = header_text(
        "Tool One,%USERPATH%\\TOOL1.EXE,,<EXAMPLE_FOLDER>,<EXAMPLE_TOOL1>,STARTUPDIR=%USERPATH%;,"
        "Tool Two,cmd.exe,,<EXAMPLE_FOLDER>,<EXAMPLE_TOOL2>,");
    wps_shadow_list = header_text("Read Me,%USERPATH%\\readme.txt,<EXAMPLE_FOLDER>,<EXAMPLE_README>");
    wps_object_list = header_text("Example Site,WPUrl,<EXAMPLE_FOLDER>,<EXAMPLE_SITE>,URL=<address>;");
  }
};

// Each entry is logged under its list's tag with %USERPATH% already expanded and its fields in
// list order.
const lines example_log = {
    "<WPSFolderAdd>,Example^Tools,,<WP_DESKTOP>,<EXAMPLE_FOLDER>,ICONVIEW=NONGRID;OPEN=NO;",
    "<WPSProgramAdd>,Tool One,D:\\EXAMPLE\\TOOL1.EXE,,<EXAMPLE_FOLDER>,<EXAMPLE_TOOL1>,STARTUPDIR=D:\\EXAMPLE;",
    "<WPSProgramAdd>,Tool Two,cmd.exe,,<EXAMPLE_FOLDER>,<EXAMPLE_TOOL2>,",
    "<WPSShadowAdd>,Read Me,D:\\EXAMPLE\\readme.txt,<EXAMPLE_FOLDER>,<EXAMPLE_README>",
    "<WPSObjectAdd>,Example Site,WPUrl,<EXAMPLE_FOLDER>,<EXAMPLE_SITE>,URL=<address>;",
};

// The same log when none of the objects existed: each is announced before it is made.
const lines example_log_of_new_objects = {
    "<WPSNew>,<EXAMPLE_FOLDER>", example_log[0], "<WPSNew>,<EXAMPLE_TOOL1>", example_log[1],
    "<WPSNew>,<EXAMPLE_TOOL2>",  example_log[2], "<WPSNew>,<EXAMPLE_README>", example_log[3],
    "<WPSNew>,<EXAMPLE_SITE>",   example_log[4],
};

// Each setup string is joined in this order: EXENAME or SHADOWID, ICONFILE, OBJECTID, then the
// list's own setup. The tests in setup_cases fix the separators for missing fields.
const std::vector<object> example_store = {
    expect_object("WPFolder", "Example^Tools", "<WP_DESKTOP>", "<EXAMPLE_FOLDER>",
                  ";OBJECTID=<EXAMPLE_FOLDER>;ICONVIEW=NONGRID;OPEN=NO;"),
    expect_object("WPProgram", "Tool One", "<EXAMPLE_FOLDER>", "<EXAMPLE_TOOL1>",
                  "EXENAME=D:\\EXAMPLE\\TOOL1.EXE;OBJECTID=<EXAMPLE_TOOL1>;STARTUPDIR=D:\\EXAMPLE;"),
    expect_object("WPProgram", "Tool Two", "<EXAMPLE_FOLDER>", "<EXAMPLE_TOOL2>",
                  "EXENAME=cmd.exe;OBJECTID=<EXAMPLE_TOOL2>"),
    expect_object("WPShadow", "Read Me", "<EXAMPLE_FOLDER>", "<EXAMPLE_README>",
                  "SHADOWID=D:\\EXAMPLE\\readme.txt;OBJECTID=<EXAMPLE_README>;"),
    expect_object("WPUrl", "Example Site", "<EXAMPLE_FOLDER>", "<EXAMPLE_SITE>",
                  "OBJECTID=<EXAMPLE_SITE>;URL=<address>;"),
};

TEST_F(WpsObjects, ExampleListsCreateAndLogEveryObject) {
  set_example_lists();
  open_test_log();
  // A return of 0 means the whole step succeeded. Since no object existed before, every add line
  // is preceded by its <WPSNew> line.
  EXPECT_EQ(create_wps_objects(), 0);
  EXPECT_EQ(close_test_log(), example_log_of_new_objects);

  std::vector<object> store = store_objects();
  std::vector<object> found;
  for (const object& o : store) found.push_back(without_handle(o));
  EXPECT_EQ(found, example_store);
}

// The second run compares the stores with their handles, so the objects must be updated in place
// under the same ids. The log gets the five add lines again but no new <WPSNew> lines.
TEST_F(WpsObjects, SecondRunUpdatesTheSameObjectsAndLogsAgainWithoutAnnouncingThem) {
  set_example_lists();
  open_test_log();
  create_wps_objects();
  std::vector<object> first = store_objects();
  create_wps_objects();
  lines log = close_test_log();
  EXPECT_EQ(store_objects(), first);  // same objects, same handles
  lines twice = example_log_of_new_objects;
  twice.insert(twice.end(), example_log.begin(), example_log.end());
  EXPECT_EQ(log, twice);
}

// "what" names the instantiated test, and "create" calls one creator with some fields left empty.
struct SetupCase {
  const char* what;
  HOBJECT (*create)();
  const char* setup;  // the setup string the store shows
};

// Lets gtest print the case by its name instead of the struct's raw bytes.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.what; }

// A folder with only a title gets an empty setup, and a program always gets EXENAME= even when the
// file is empty. An object with only an id gets no trailing semicolon, while a shadow without an
// id keeps the one after SHADOWID.
const SetupCase setup_cases[] = {
    {"folder_without_icon_id_and_setup",
     [] { return create_wps_folder("F", "", "<WP_DESKTOP>", "", ""); }, ""},
    {"folder_with_icon_only",
     [] { return create_wps_folder("F", "C:\\F.ICO", "<WP_DESKTOP>", "", ""); }, "ICONFILE=C:\\F.ICO"},
    {"program_with_empty_program_file",
     [] { return create_wps_program("P", "", "", "<WP_DESKTOP>", "", ""); }, "EXENAME="},
    {"program_with_every_field",
     [] { return create_wps_program("P", "A.EXE", "A.ICO", "<WP_DESKTOP>", "<P>", "X=1;"); },
     "EXENAME=A.EXE;ICONFILE=A.ICO;OBJECTID=<P>;X=1;"},
    {"shadow_without_object_id",
     [] { return create_wps_shadow("S", "D:\\EXAMPLE\\readme.txt", "<WP_DESKTOP>", ""); },
     "SHADOWID=D:\\EXAMPLE\\readme.txt;"},
    {"object_with_id_only",
     [] { return create_wps_object("O", "WPUrl", "<WP_DESKTOP>", "<O>", ""); }, "OBJECTID=<O>"},
    {"object_with_setup_only",
     [] { return create_wps_object("O", "WPUrl", "<WP_DESKTOP>", "", "URL=x;"); }, "URL=x;"},
};

// Deriving from WpsObjects reuses its SetUp, which clears the store and provides the readme file
// that the shadow case needs.
class WpsSetupStrings : public WpsObjects, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(WpsSetupStrings, SetupStringIsBuiltFromThePresentFields) {
  EXPECT_NE(GetParam().create(), NULLHANDLE);
  std::vector<object> store = store_objects();
  // ASSERT stops the test before store[0] is indexed on an empty store.
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0]["setup"], GetParam().setup);
}

// Test names come from "what", so every "what" must contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WpsSetupStrings, ::testing::ValuesIn(setup_cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(WpsObjects, EmptyClassCreatesNothingButIsLogged) {
  // The object list's fields are title, class, location, id and setup. Here the class is empty,
  // and the expectation is that the entry is still announced and logged but nothing is stored.
  wps_object_list = header_text("Site,,<WP_DESKTOP>,<SITE>,URL=x;");
  open_test_log();
  create_wps_objects();
  EXPECT_EQ(close_test_log(), (lines{"<WPSNew>,<SITE>", "<WPSObjectAdd>,Site,,<WP_DESKTOP>,<SITE>,URL=x;"}));
  EXPECT_TRUE(store_objects().empty());
}

// An empty folder list logs nothing. The shadow is refused for its unknown location but still
// logged. The trailing comma opens a second, empty entry, which logs four empty fields and no
// <WPSNew> because its id is empty.
TEST_F(WpsObjects, ListEndingInCommaAddsAnEmptyEntryAndRefusedObjectsAreStillLogged) {
  wps_folder_list = header_text("");
  wps_shadow_list = header_text("Read Me,%USERPATH%\\readme.txt,<NO_SUCH_FOLDER>,<R>,");
  open_test_log();
  create_wps_objects();
  EXPECT_EQ(close_test_log(), (lines{"<WPSNew>,<R>", "<WPSShadowAdd>,Read Me,D:\\EXAMPLE\\readme.txt,<NO_SUCH_FOLDER>,<R>",
                                     "<WPSShadowAdd>,,,,"}));
  EXPECT_TRUE(store_objects().empty());
}

TEST_F(WpsObjects, ExpansionComesBeforeSplitting) {
  // The comma inside the expanded path splits the entry. Fields shift to title S, target C:\X,
  // location Y and id <WP_DESKTOP>, and <ID> starts a second entry.
  strcpy(user_path, "C:\\X,Y");
  wps_shadow_list = header_text("S,%USERPATH%,<WP_DESKTOP>,<ID>");
  open_test_log();
  create_wps_objects();
  EXPECT_EQ(close_test_log(), (lines{"<WPSShadowAdd>,S,C:\\X,Y,<WP_DESKTOP>", "<WPSShadowAdd>,<ID>,,,"}));
}

// Holds the text of each message box. Being at namespace scope, it can be reached by the reporting
// lambda without a capture.
std::vector<std::string> boxes_shown;

// A full drive at each space-taking write of the step in turn (the store's and the
// log's): one message, the installation failed, and every object that the store holds
// was announced in the log, so that the removal can destroy it.
TEST_F(WpsObjects, FullDriveAtEachWriteIsOneMessageAndEveryObjectMadeIsAnnounced) {
  set_example_lists();
  box_report = [](const char* text, const char*) { boxes_shown.push_back(text); };
  int completed_at = 0, store_failures = 0;
  // Write n is made to fail, n = 1, 2, …, until a run gets through with no failure. The bound of
  // 100 keeps the loop finite if the step never completes.
  for (int n = 1; n < 100 && completed_at == 0; n++) {
    std::error_code ignored;
    (fs::remove)(host("C:\\OS2\\WPSOBJ.TXT"), ignored);
    boxes_shown.clear();
    installation_state = INSTALL_COMPLETED;
    failure_kind = FAILURE_NONE;
    install_log_failed_flag = 0;
    open_test_log();
    setenv("OS2_FAULT_WRITE", std::to_string(n).c_str(), 1);
    // The reset after each change to OS2_FAULT_WRITE makes the counter restart and read the new
    // value. It also lets the log be closed with no fault armed.
    os2::reset_fault_injection();
    int result = create_wps_objects();
    unsetenv("OS2_FAULT_WRITE");
    os2::reset_fault_injection();
    lines log = close_test_log();
    SCOPED_TRACE("fault at operation " + std::to_string(n));
    // A run that succeeds means n lies beyond the step's last write. That run's log must equal the
    // first-run log, with no message shown.
    if (result == 0) {
      completed_at = n;
      EXPECT_EQ(log, example_log_of_new_objects);
      EXPECT_TRUE(boxes_shown.empty());
      break;
    }
    ASSERT_EQ(boxes_shown.size(), 1u);
    EXPECT_NE(boxes_shown[0].find("drive C: is full"), std::string::npos) << boxes_shown[0];
    // A message with this prefix comes from a failed save of the store rather than from a failed
    // log write.
    if (boxes_shown[0].rfind("The Workplace Shell object \"", 0) == 0) store_failures++;
    EXPECT_EQ(installation_state, INSTALL_ABORTED);
    EXPECT_EQ(failure_kind, FAILURE_WRITE_FAILED);
    // Each stored object must be announced exactly once, so that a removal driven by the log can
    // find it.
    for (object& o : store_objects())
      EXPECT_EQ(std::count(log.begin(), log.end(), "<WPSNew>," + o["objectid"]), 1) << o["objectid"];
    // The log says added only of objects that the store holds.
    lines added;
    for (const std::string& line : log)
      if (line.rfind("<WPSNew>", 0) != 0) added.push_back(line);
    size_t made = store_objects().size();
    EXPECT_LE(added.size(), made);
    // The add lines must be a prefix of example_log no longer than the store. For example, with
    // three objects stored, the adds can only be example_log[0..2] or fewer.
    EXPECT_EQ(added, lines(example_log.begin(), example_log.begin() + long(std::min(made, added.size()))));
  }
  // The globals are restored so that tests after this one do not see an aborted installation.
  box_report = nullptr;
  installation_state = INSTALL_NOT_STARTED;
  failure_kind = FAILURE_NONE;
  EXPECT_GT(completed_at, 0) << "the step never got through";
  // Five objects each save the store once, so exactly five values of n land on a store write.
  EXPECT_EQ(store_failures, 5);  // one save of the store per object
}

TEST_F(WpsObjects, WinCreateObjectRefusesWhatTheShellWouldRefuse) {
  // The call is refused for an unknown location, an unknown class, a shadow of a missing file and
  // a title containing a newline.
  EXPECT_EQ(WinCreateObject("WPFolder", "F", "", "<NOWHERE_KNOWN>", CO_UPDATEIFEXISTS), NULLHANDLE);
  EXPECT_EQ(WinCreateObject("NoSuchClass", "F", "", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), NULLHANDLE);
  EXPECT_EQ(WinCreateObject("WPShadow", "S", "SHADOWID=C:\\NO\\SUCH.TXT;", "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            NULLHANDLE);
  EXPECT_EQ(WinCreateObject("WPFolder", "two\nlines", "", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), NULLHANDLE);

  HOBJECT first = WinCreateObject("WPFolder", "F", "OBJECTID=<F1>;", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  ASSERT_NE(first, NULLHANDLE);
  // A second create with the same id fails under CO_FAILIFEXISTS. Under CO_UPDATEIFEXISTS it
  // returns the existing handle, even though the title differs.
  EXPECT_EQ(WinCreateObject("WPFolder", "F", "OBJECTID=<F1>;", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
  EXPECT_EQ(WinCreateObject("WPFolder", "G", "OBJECTID=<F1>;", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), first);
  // A folder created earlier and an existing directory are locations.
  EXPECT_NE(WinCreateObject("WPProgram", "P", "EXENAME=X", "<F1>", CO_UPDATEIFEXISTS), NULLHANDLE);
  // A directory path on a drive is accepted as a location.
  EXPECT_NE(WinCreateObject("WPProgram", "P", "EXENAME=X", "C:\\OS2", CO_UPDATEIFEXISTS), NULLHANDLE);
  // A program object is no folder.
  EXPECT_NE(WinCreateObject("WPProgram", "P", "EXENAME=X;OBJECTID=<P1>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
            NULLHANDLE);
  // The object id of a program is not accepted as a location, unlike the folder id <F1>.
  EXPECT_EQ(WinCreateObject("WPProgram", "Q", "EXENAME=X", "<P1>", CO_UPDATEIFEXISTS), NULLHANDLE);
}

}  // namespace
