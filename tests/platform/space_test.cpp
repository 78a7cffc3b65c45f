// Emulated disk space: a drive with a free-space override holds exactly that much.
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "machine_fixture.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

// One megabyte in bytes, the space the "D = 1" override in SetUp gives drive D; every size and
// free-space check below is measured against it.
const unsigned long room = 1048576;  // D = 1 (MB)

// Drive number 4 is D, as the boot-drive check in the sysinfo tests reads it (A is 1). The free
// bytes are units available times sectors per unit times bytes per sector. EXPECT rather than
// ASSERT keeps the test running after a failed query, and the zeroed struct then gives 0.
unsigned long free_on_d() {
  FSALLOCATE a{};
  EXPECT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &a, sizeof a), 0u);
  return a.cUnitAvail * a.cSectorUnit * a.cbSector;
}

}  // namespace

class SpaceTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standard_machine("[free_space_mb]\nD = 1\n");
  }
  uintmax_t size_of(const std::string& rel) { return std::filesystem::file_size(d(rel)); }
};

TEST_F(SpaceTest, LowLevelWritesFillTheDiskExactly) {
  int h = open("D:\\FILL.DAT", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, S_IREAD | S_IWRITE);
  ASSERT_GE(h, 0);
  // 1048576 / 3000 = 349 whole blocks, or 1047000 bytes, which leaves 1576 bytes for a last,
  // partial block.
  std::vector<char> block(3000, 'x');  // does not divide the room
  unsigned long written = 0;
  int n;
  while ((n = write(h, block.data(), static_cast<unsigned>(block.size()))) == static_cast<int>(block.size())) written += n;
  // The 350th write puts the 1576 bytes that fit on disk, yet reports -1 with ENOSPC rather than a
  // short count. That is why `written` and the file size differ.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(written, room / 3000 * 3000);
  EXPECT_EQ(size_of("FILL.DAT"), room);  // the last write wrote what fitted
  // Free space is now 0, so even one more byte is refused.
  EXPECT_EQ(write(h, "y", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(free_on_d(), 0u);
  // Overwriting what is there takes no room.
  EXPECT_EQ(lseek(h, 0, SEEK_SET), 0);
  // Two bytes at offset 0 fall inside the existing length, so the write succeeds on a full disk
  // and the size stays at `room`.
  EXPECT_EQ(write(h, "zz", 2), 2);
  close(h);
  EXPECT_EQ(size_of("FILL.DAT"), room);
  // Deleting gives the room back.
  EXPECT_EQ(remove("D:\\FILL.DAT"), 0);
  EXPECT_EQ(free_on_d(), room);
}

TEST_F(SpaceTest, StreamWritesFailWhenTheDiskIsFull) {
  // 300 chunks of 4096 bytes make 1228800 bytes, more than `room`, so the stream is certain to run
  // out.
  FILE* f = fopen("D:\\LOG.TXT", "wb");
  ASSERT_NE(f, nullptr);
  std::string chunk(4096, 'l');
  size_t total = 0;
  for (int i = 0; i < 300; ++i) total += fwrite(chunk.data(), 1, chunk.size(), f);
  int flushed = fflush(f);
  // errno is saved straight after fflush, before ferror and fclose can change it.
  int error = errno;
  EXPECT_TRUE(ferror(f) != 0);
  // The failure may show in the fwrite totals or only when the buffer is flushed, depending on
  // where buffering meets the limit. Either one is accepted.
  EXPECT_EQ(flushed == EOF || total < 300 * chunk.size(), true);
  fclose(f);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(size_of("LOG.TXT"), room);
  EXPECT_EQ(free_on_d(), 0u);
  // Truncating on open gives the room back.
  f = fopen("D:\\LOG.TXT", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(free_on_d(), room);
  EXPECT_GE(fputs("short", f), 0);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(free_on_d(), room - 4096);  // 5 bytes take one allocation unit in the report
}

// Drive C has no override here. Writing twice D's room to C must leave D's available units
// untouched.
TEST_F(SpaceTest, OtherDrivesAreNotCharged) {
  FSALLOCATE before{}, after{};
  ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &before, sizeof before), 0u);
  FILE* f = fopen("C:\\BIG.DAT", "wb");
  ASSERT_NE(f, nullptr);
  std::string data(2 * room, 'c');
  EXPECT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
  EXPECT_EQ(fclose(f), 0);
  ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &after, sizeof after), 0u);
  EXPECT_EQ(before.cUnitAvail, after.cUnitAvail);
}

// Three threads share D's single megabyte while the main thread changes D's current directory. The
// sizes summing to exactly `room` shows that no write was charged twice, lost, or let past the
// limit. 1048576 / 2048 = 512 blocks, so the room divides evenly.
TEST_F(SpaceTest, ConcurrentWritersNeverExceedTheRoom) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t) {
    writers.emplace_back([t] {
      std::string name = "D:\\T" + std::to_string(t) + ".DAT";
      int h = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, S_IREAD | S_IWRITE);
      if (h < 0) return;
      char block[2048] = {};
      // Each writer keeps going until a write falls short, which happens only once the shared room
      // is used up.
      while (write(h, block, sizeof block) == static_cast<int>(sizeof block)) {
      }
      close(h);
    });
  }
  // Meanwhile the main thread moves the current directory of D: and resolves names.
  std::filesystem::create_directories(d("SUB"));
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(DosSetCurrentDir(i % 2 ? "D:\\SUB" : "D:\\"), 0u);
    // "D:x" is relative, so each resolution reads the current directory that the other iterations
    // keep switching.
    EXPECT_TRUE(os2::full_os2_path("D:x").has_value());
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(size_of("T0.DAT") + size_of("T1.DAT") + size_of("T2.DAT"), room);
  EXPECT_EQ(free_on_d(), 0u);
}
