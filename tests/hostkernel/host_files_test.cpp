// The file services on real files, FIFOs and the umask of this process.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expect_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "xwdfilter/host_kernel.h"

namespace {

using hosttest::readFile;
using hosttest::writeFile;

// Drives open, read, write, seek and close on real files inside a temporary directory, with all
// ones as the handle of a failed open. A handle carries one position that reads, writes and seeks
// share, so the steps of a test build on the ones before them. The FIFO tests run the other end on
// a thread, since its open waits until both ends are there, and they close the handle before
// joining that thread.
constexpr FileHandle noFile = UINT64_MAX;

// i * 7 alone would repeat every 256 bytes, so i / 251 is added to shift the pattern. Byte 0 is 0
// and byte 256 is 1, and the 1 MiB planes read below start with different values, so data from a
// wrong offset is noticed.
std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i)
    bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

FileHandle openRead(const std::string& path) {
  return hkOpen(path.c_str(), hkOpenRead, hkPermissionRead);
}
FileHandle openWrite(const std::string& path) {
  return hkOpen(path.c_str(), hkOpenWriteCreate, hkPermissionWrite);
}

// One existing directory serves two cases: invalid access bits, and a directory opened for
// writing.
TEST(HostFiles, OpenFailuresGiveAllOnes) {
  hosttest::TempDir dir;
  mkdir(dir.file("sub").c_str(), 0700);
  struct Case {
    const char* what;
    std::string name;
    int32_t mode;
  } cases[] = {
      {"missing file", dir.file("missing.xwd"), hkOpenRead},
      {"access bits 3", dir.file("sub"), 3},
      {"directory for writing", dir.file("sub"), hkOpenWriteCreate},
      {"create in a missing directory", dir.file("none/new.xwd"), hkOpenWriteCreate},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hkOpen(c.name.c_str(), c.mode, hkPermissionRead), noFile) << c.what;
  }
  EXPECT_EQ(hkOpen(nullptr, hkOpenRead, hkPermissionRead), noFile);

  // A caller that missed the failed open gets empty transfers and refused seeks from this handle,
  // and an error on closing it.
  uint8_t byte = 0;
  EXPECT_EQ(hkRead(noFile, &byte, 1), 0u);
  EXPECT_EQ(hkWrite(noFile, &byte, 1), 0u);
  EXPECT_EQ(hkSeek(noFile, 0, 0), -1);
  EXPECT_STATUS_NE(hkClose(noFile), statusOk);
}

TEST(HostFiles, ReadsSeeksAndStopsAtTheEnd) {
  hosttest::TempDir dir;
  writeFile(dir.file("ten"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  FileHandle f = openRead(dir.file("ten"));
  ASSERT_NE(f, noFile);

  uint8_t buf[16] = {};
  EXPECT_EQ(hkRead(f, buf, 4), 4u);
  EXPECT_EQ(buf[3], 3);
  // Origin 1 counts from the current position, so an offset of 0 reports it without moving. Origin
  // 0 counts from the start and 2 from the end.
  EXPECT_EQ(hkSeek(f, 0, 1), 4);
  EXPECT_EQ(hkSeek(f, 6, 0), 6);
  EXPECT_EQ(hkRead(f, buf, 8), 4u) << "a short read at the end of the file";
  EXPECT_EQ(buf[0], 6);
  EXPECT_EQ(buf[3], 9);
  EXPECT_EQ(hkRead(f, buf, 1), 0u);

  // Three before the end of ten bytes is 7, one further is 8, and reading a byte there leaves 9.
  // The three refused seeks must keep that 9.
  EXPECT_EQ(hkSeek(f, -3, 2), 7);
  EXPECT_EQ(hkSeek(f, 1, 1), 8);
  EXPECT_EQ(hkRead(f, buf, 1), 1u);
  EXPECT_EQ(buf[0], 8);
  EXPECT_EQ(hkSeek(f, -1, 0), -1) << "before the start";
  EXPECT_EQ(hkSeek(f, 0, 3), -1) << "no such origin";
  EXPECT_EQ(hkSeek(f, INT64_MAX, 1), -1) << "overflow";
  EXPECT_EQ(hkSeek(f, 0, 1), 9) << "a refused seek moves nothing";
  EXPECT_EQ(hkSeek(f, 100, 0), 100) << "past the end is a position like any other";
  EXPECT_EQ(hkRead(f, buf, 4), 0u);
  EXPECT_STATUS(hkClose(f), statusOk);
}

// One read into the caller's buffer, and plane-like jumps back and forth,
// on two handles of one file that keep their own positions.
TEST(HostFiles, LargeReadsAndScatteredSeeksOnTwoHandles) {
  hosttest::TempDir dir;
  const std::vector<uint8_t> bytes = counting(3 << 20);
  writeFile(dir.file("big"), bytes);
  FileHandle a = openRead(dir.file("big"));
  FileHandle b = openRead(dir.file("big"));
  ASSERT_NE(a, noFile);
  ASSERT_NE(b, noFile);

  // The buffer is ten bytes too large, so the count returned must come from the file and not from
  // the request.
  std::vector<uint8_t> all(bytes.size() + 10);
  EXPECT_EQ(hkRead(a, all.data(), uint32_t(all.size())), bytes.size());
  all.resize(bytes.size());
  EXPECT_TRUE(all == bytes);

  // Row 0 is read at offsets 0, 1048576 and 2097152, then row 1 starts back at 100, so the
  // position jumps backwards between rows.
  const uint32_t plane = 1 << 20, row = 100;
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t p = 0; p < 3; ++p) {
      uint8_t got[row];
      int64_t at = int64_t(p) * plane + int64_t(r) * row;
      ASSERT_EQ(hkSeek(b, at, 0), at);
      ASSERT_EQ(hkRead(b, got, row), row);
      EXPECT_EQ(0, std::memcmp(got, bytes.data() + at, row)) << "plane " << p << " row " << r;
    }
  }
  // Handle a is still at the end where its own read left it, although b has moved about since.
  EXPECT_EQ(hkSeek(a, 0, 1), int64_t(bytes.size()));
  EXPECT_STATUS(hkClose(a), statusOk);
  EXPECT_STATUS(hkClose(b), statusOk);
}

// The mode is 0666 with the umask bits removed: 027 takes write from the group and everything from
// others, which leaves 0640.
TEST(HostFiles, CreatesWithTheUmaskTakenFromRwForAll) {
  hosttest::TempDir dir;
  struct Case {
    mode_t umask;
    mode_t want;
  } cases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {0777, 0}};
  for (const Case& c : cases) {
    // A new name for each case matters, because the umask applies when a file is created and not
    // when an existing one is opened.
    std::string name = dir.file("new" + std::to_string(c.umask));
    // The umask belongs to the whole process, so it is put back right after the open, before a
    // check can leave the test.
    mode_t old = umask(c.umask);
    FileHandle f = openWrite(name);
    umask(old);
    ASSERT_NE(f, noFile);
    // This holds even for the umask 0777: the file then has mode 0, but access was settled when it
    // was opened.
    EXPECT_EQ(hkWrite(f, "abc", 3), 3u);
    EXPECT_STATUS(hkClose(f), statusOk);
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.want) << "umask " << std::oct << c.umask;
  }
}

// If old contents survived the open, an x would show in the gap at bytes 4 to 7 or beyond byte 10.
TEST(HostFiles, WritingOverALongerFileLeavesNoStaleTail) {
  hosttest::TempDir dir;
  const std::string name = dir.file("old");
  writeFile(name, std::vector<uint8_t>(100, 'x'));
  FileHandle f = openWrite(name);
  ASSERT_NE(f, noFile);
  EXPECT_EQ(hkWrite(f, "head", 4), 4u);
  // The writers skip to the image data after the header: a hole reads as zeros.
  EXPECT_EQ(hkSeek(f, 8, 0), 8);
  EXPECT_EQ(hkWrite(f, "ab", 2), 2u);
  EXPECT_STATUS(hkClose(f), statusOk);
  EXPECT_BYTES(readFile(name), (std::vector<uint8_t>{'h', 'e', 'a', 'd', 0, 0, 0, 0, 'a', 'b'}));
}

// The write at 1 leaves the position at 3, so the read that follows asks for four bytes and gets
// the last two, 4 and 5.
TEST(HostFiles, ReadWriteWithoutCreateKeepsTheFile) {
  hosttest::TempDir dir;
  const std::string name = dir.file("rw");
  writeFile(name, {1, 2, 3, 4, 5});
  FileHandle f = hkOpen(name.c_str(), 2, hkPermissionRead | hkPermissionWrite);
  ASSERT_NE(f, noFile);
  EXPECT_EQ(hkSeek(f, 1, 0), 1);
  EXPECT_EQ(hkWrite(f, "\x09\x09", 2), 2u);
  uint8_t rest[4] = {};
  EXPECT_EQ(hkRead(f, rest, 4), 2u);
  EXPECT_EQ(rest[0], 4);
  EXPECT_STATUS(hkClose(f), statusOk);
  EXPECT_BYTES(readFile(name), (std::vector<uint8_t>{1, 9, 9, 4, 5}));

  EXPECT_EQ(hkOpen(dir.file("absent").c_str(), 2, hkPermissionRead), noFile)
      << "without 0x100 nothing is created";
}

TEST(HostFiles, CreatingForReadingMakesAMissingFileButNeverCutsOne) {
  hosttest::TempDir dir;
  const std::string name = dir.file("kept");
  writeFile(name, {1, 2, 3});
  FileHandle f = hkOpen(name.c_str(), 0x100, hkPermissionRead);
  ASSERT_NE(f, noFile);
  EXPECT_STATUS(hkClose(f), statusOk);
  EXPECT_BYTES(readFile(name), (std::vector<uint8_t>{1, 2, 3}));

  f = hkOpen(dir.file("made").c_str(), 0x100, hkPermissionRead);
  ASSERT_NE(f, noFile);
  uint8_t byte;
  EXPECT_EQ(hkRead(f, &byte, 1), 0u);
  EXPECT_STATUS(hkClose(f), statusOk);
  EXPECT_TRUE(readFile(dir.file("made")).empty());
}

// A FIFO cannot be positioned: reads fall back to read(2), a forward seek
// skips, a backward one is refused. More than the pipe holds at once forces
// partial transfers.
TEST(HostFiles, PipeReadsThroughTheStreamFallback) {
  hosttest::TempDir dir;
  const std::string name = dir.file("fifo");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  // This is far more than a pipe usually holds, so the writer blocks until the test reads and has
  // to run on its own thread.
  const std::vector<uint8_t> bytes = counting(300000);
  std::thread writer([&] {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  });
  FileHandle f = openRead(name);
  ASSERT_NE(f, noFile);
  uint8_t head[8] = {};
  EXPECT_EQ(hkRead(f, head, 8), 8u);
  EXPECT_EQ(head[7], bytes[7]);
  EXPECT_EQ(hkSeek(f, 0, 0), -1) << "a stream does not go back";
  EXPECT_EQ(hkSeek(f, 0, 2), -1) << "nor knows its end";
  // Eight bytes have been consumed, so reaching 100 means reading and dropping 92 more.
  EXPECT_EQ(hkSeek(f, 100, 0), 100);
  // The buffer has room for 100 bytes more than are left, so the read must go on until the writer
  // closes its end.
  std::vector<uint8_t> rest(bytes.size());
  EXPECT_EQ(hkRead(f, rest.data(), uint32_t(rest.size())), bytes.size() - 100);
  EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), rest.begin()));
  EXPECT_EQ(hkRead(f, rest.data(), 1), 0u);
  EXPECT_STATUS(hkClose(f), statusOk);
  writer.join();
}

TEST(HostFiles, PipeWritesFillASeekGapWithZeros) {
  hosttest::TempDir dir;
  const std::string name = dir.file("fifo");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] {
    std::ifstream in(name, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  // Mode 1 is write access without the create bit 0x100, so the FIFO made above has to exist
  // already.
  FileHandle f = hkOpen(name.c_str(), 1, hkPermissionWrite);
  ASSERT_NE(f, noFile);
  EXPECT_EQ(hkWrite(f, "abcd", 4), 4u);
  // The position is 4 after the first write, so moving to 7 makes three zero bytes that are really
  // sent.
  EXPECT_EQ(hkSeek(f, 7, 0), 7);
  EXPECT_EQ(hkWrite(f, "xy", 2), 2u);
  // The reader collects until the write end is closed, so a join before this close would never
  // return. received may be looked at once the join is done.
  EXPECT_STATUS(hkClose(f), statusOk);
  reader.join();
  EXPECT_BYTES(received, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0, 0, 0, 'x', 'y'}));
}

}  // namespace
