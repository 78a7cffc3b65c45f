// The uninstaller killed with SIGKILL while it works, then run again: the end state is
// that of an uninterrupted run, and the second run's section completes the removal. The
// installations: many files recorded by hand, and the demo product really installed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "demo_installation.h"

namespace {

using namespace uninstalltest;

const int file_count = 60;

std::string replaced(int i) { return "OS2/F" + std::to_string(i) + ".DAT"; }

// The machine before: the files that the installation will replace.
void arrange_before(UninstallMachine& m) {
  for (int i = 0; i < file_count; i += 3) m.put(replaced(i), "previous " + std::to_string(i));
}

// An installation of many files, some replaced (with backups) and some created.
void install_many(UninstallMachine& m) {
  m.begin_installation();
  m.record("<NewDir>,C:\\QVX");
  fs::create_directories(m.c("QVX"));
  for (int i = 0; i < file_count; i++) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    if (i % 3 == 0) {
      std::string backup = "OS2/INSTALL/QVXSAVE/B" + std::to_string(i) + ".SAV";
      fs::copy_file(m.c(replaced(i)), m.c(backup));
      fs::last_write_time(m.c(backup), fs::last_write_time(m.c(replaced(i))));
      m.record("<FileSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\B" + std::to_string(i) + ".SAV,C:\\OS2\\" + name);
      m.installed_file("C:\\OS2\\" + name, "OS2/" + name, "installed " + std::to_string(i));
    } else {
      m.installed_file("C:\\QVX\\" + name, "QVX/" + name, std::string(size_t(100 + i), char('a' + i % 26)));
    }
  }
  m.record("<End>");
  m.write_log();
}

// Bytes the uninstallation has added to the log so far.
uintmax_t progress(const UninstallMachine& m) {
  std::error_code ec;
  uintmax_t size = fs::file_size(m.c("OS2/INSTALL/KPINST.LOG"), ec);
  return ec ? 0 : size - m.written_log().size();
}

// Starts the uninstaller, waits until it has added `bytes` to the log (or ended), then
// kills it.
void kill_after(UninstallMachine& m, uintmax_t bytes, const fs::path& machine) {
  pid_t child = fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("OS2_MACHINE", machine.c_str(), 1);
    setenv("OS2_PM", "headless", 1);
    execl(QVXINST_PATH, QVXINST_PATH, "/U", "/S", (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
    if (progress(m) >= bytes) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return;
    }
    usleep(200);  // leaves the uninstaller the second core; a kill a record later is as good
  }
}

void install_demo_product(UninstallMachine& m) { ASSERT_EQ(install_demo(m).exit_code, 0); }

TEST(UninstallKill, ARerunAfterAKillEndsAsAnUninterruptedRun) {
  struct Case {
    const char* name;
    void (*arrange)(UninstallMachine&);
    void (*install)(UninstallMachine&);
    std::vector<uintmax_t> kill_points;  // bytes of the uninstallation's section
  };
  // From inside the section head to near the end: 60 records of about 30 bytes by hand,
  // about 100 records of about 45 bytes for the demo product.
  const Case cases[] = {
      {"by hand", arrange_before, install_many, {20, 700, 1500}},
      {"demo product", arrange_demo_machine, install_demo_product, {20, 2000, 4000}},
  };
  for (const Case& c : cases) {
    for (uintmax_t bytes : c.kill_points) {
      SCOPED_TRACE(std::string(c.name) + ", killed after " + std::to_string(bytes) + " bytes");
      UninstallMachine m;
      c.arrange(m);
      Snapshot expected = m.snapshot();
      c.install(m);
      m.load_log();
      kill_after(m, bytes, m.machine());
      // A run that finished before the kill (or ended before it) leaves nothing to do.
      bool finished = m.log().find("<Uninstalled>,") != std::string::npos;
      run_result rerun = m.uninstall();
      EXPECT_EQ(rerun.exit_code, finished ? 9 : 0) << bytes << rerun.out;
      EXPECT_TRUE(kept_lines(rerun).empty()) << bytes << rerun.out;
      EXPECT_EQ(m.snapshot(), expected) << bytes;
      EXPECT_NE(m.log().rfind("<Uninstalled>,0\r\n<End>\r\n"), std::string::npos) << bytes;
    }
  }
}

}  // namespace
