// The load scope: the module's second open of the host's file reads the file
// the host opened, with the header the host read, and delivered rows can be
// measured against the block that holds them.
#include "xwdhost/load_scope.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using hosttest::readFile;
using hosttest::writeFile;

constexpr FileHandle noFile = UINT64_MAX;
const char16_t here[] = u"tests/hostkernel/load_scope_test.cpp";

std::vector<uint8_t> filled(size_t n, uint8_t first) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i)
    bytes[i] = uint8_t(first + i);
  return bytes;
}

FileHandle openRead(const char* name) {
  return hkOpen(name, hkOpenRead, hkPermissionRead);
}

std::vector<uint8_t> readAt(FileHandle file, int64_t offset, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  EXPECT_EQ(hkSeek(file, offset, 0), offset);
  bytes.resize(hkRead(file, bytes.data(), count));
  return bytes;
}

// Over the same inode, as an editor saving in place would.
void rewriteInPlace(const std::string& path, off_t offset, const std::vector<uint8_t>& bytes) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
  close(fd);
}

// A file of 64 counting bytes opened by the host, and a scope over it whose
// first 16 bytes are a copy unlike the file's.
class LoadScope : public testing::Test {
 protected:
  void SetUp() override { begin(); }
  void TearDown() override { end(); }
  // A fresh file at the path, opened by the host, and a scope over it.
  void begin() {
    writeFile(path, fileBytes);
    file = openRead(path.c_str());
    ASSERT_NE(file, noFile);
    ASSERT_STATUS(xwdHostLoadScopeBegin(file, path.c_str(), prefix.data(), prefix.size(), &scope),
                  statusOk);
  }
  void end() {
    EXPECT_STATUS(xwdHostLoadScopeEnd(scope), statusOk);
    scope = nullptr;
    if (file != noFile) {
      EXPECT_STATUS(hkClose(file), statusOk);
    }
    file = noFile;
  }
  // The bytes a view reads from offset 0: the prefix copy, then the file's.
  std::vector<uint8_t> viewed(const std::vector<uint8_t>& fileNow) const {
    std::vector<uint8_t> bytes = prefix;
    bytes.insert(bytes.end(), fileNow.begin() + prefix.size(), fileNow.end());
    return bytes;
  }

  hosttest::TempDir dir;
  const std::string path = dir.file("scoped.xwd");
  const std::vector<uint8_t> fileBytes = filled(64, 0);
  const std::vector<uint8_t> prefix = filled(16, 0xA0);
  FileHandle file = noFile;
  XwdHostLoadScope* scope = nullptr;
};

TEST_F(LoadScope, ViewReadsThePrefixCopyThenTheFileAcrossTheBoundary) {
  FileHandle view = openRead(path.c_str());
  ASSERT_NE(view, noFile);
  ASSERT_NE(view, file);
  const std::vector<uint8_t> want = viewed(fileBytes);
  EXPECT_BYTES(readAt(view, 0, 100), want) << "whole file, ends at its end";
  EXPECT_BYTES(readAt(view, 10, 12), std::vector<uint8_t>(want.begin() + 10, want.begin() + 22))
      << "one read across the prefix's end";
  EXPECT_BYTES(readAt(view, 40, 4), std::vector<uint8_t>(want.begin() + 40, want.begin() + 44));
  EXPECT_EQ(hkSeek(view, 0, 2), 64) << "the real file's size";
  const uint8_t byte = 0;
  EXPECT_EQ(hkWrite(view, &byte, 1), 0u) << "a view is read only";

  // Own position: the host's handle stands where it stood, and outlives the view.
  EXPECT_EQ(hkSeek(file, 0, 1), 0);
  EXPECT_STATUS(hkClose(view), statusOk);
  EXPECT_BYTES(readAt(file, 0, 4), std::vector<uint8_t>(fileBytes.begin(), fileBytes.begin() + 4));
}

// What happens to the path between the host's description and the module's
// open is not seen through the view; the file's bytes past the prefix are.
TEST_F(LoadScope, ViewKeepsTheHostsFileWhateverHappensToThePath) {
  const std::vector<uint8_t> other = filled(80, 0x40);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<uint8_t> fileNow;  // what the host's open file holds afterwards
  } cases[] = {
      {"renamed over by another file",
       [&] {
         writeFile(dir.file("other.xwd"), other);
         ASSERT_EQ(std::rename(dir.file("other.xwd").c_str(), path.c_str()), 0);
       },
       fileBytes},
      {"unlinked", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); }, fileBytes},
      {"prefix and more rewritten in place",
       [&] { rewriteInPlace(path, 0, std::vector<uint8_t>(24, 0xEE)); },
       [&] {
         std::vector<uint8_t> now = fileBytes;
         std::fill(now.begin(), now.begin() + 24, 0xEE);
         return now;
       }()},
  };
  for (const Case& c : cases) {
    end();
    begin();
    FileHandle view = openRead(path.c_str());
    ASSERT_NE(view, noFile) << c.what;
    c.change();
    EXPECT_BYTES(readAt(view, 0, 100), viewed(c.fileNow)) << c.what;
    EXPECT_STATUS(hkClose(view), statusOk);
  }
}

TEST_F(LoadScope, OnlyTheVeryNamePointerReadingOpensAView) {
  writeFile(dir.file("other.xwd"), filled(8, 0x40));
  ASSERT_EQ(std::rename(dir.file("other.xwd").c_str(), path.c_str()), 0);

  const std::string sameText = path;  // equal text at another address
  FileHandle byText = openRead(sameText.c_str());
  ASSERT_NE(byText, noFile);
  EXPECT_BYTES(readAt(byText, 0, 100), filled(8, 0x40)) << "the path as it is now";
  EXPECT_STATUS(hkClose(byText), statusOk);

  FileHandle writable = hkOpen(path.c_str(), 2, hkPermissionRead);  // read-write, no create
  ASSERT_NE(writable, noFile);
  EXPECT_BYTES(readAt(writable, 0, 100), filled(8, 0x40)) << "not a view: the path's file";
  EXPECT_STATUS(hkClose(writable), statusOk);
}

TEST_F(LoadScope, ViewStaysReadableAfterTheScopeAndTheHostsHandleAreClosed) {
  FileHandle view = openRead(path.c_str());
  ASSERT_NE(view, noFile);
  EXPECT_STATUS(hkClose(file), statusOk);
  file = noFile;
  EXPECT_STATUS(xwdHostLoadScopeEnd(scope), statusOk);
  scope = nullptr;
  // Under AddressSanitizer a prefix freed with the scope shows here.
  EXPECT_BYTES(readAt(view, 0, 100), viewed(fileBytes));
  EXPECT_STATUS(hkClose(view), statusOk);

  FileHandle plain = openRead(path.c_str());
  ASSERT_NE(plain, noFile);
  EXPECT_BYTES(readAt(plain, 0, 100), fileBytes) << "no scope: the path's own bytes";
  EXPECT_STATUS(hkClose(plain), statusOk);
}

TEST_F(LoadScope, RoomIsFoundByRangeInLiveBlocksOfTheScopesThread) {
  EXPECT_STATUS(xwdHostLoadScopeEnd(scope), statusOk);
  void* before = hkAlloc(1, 32, __LINE__, here);
  ASSERT_STATUS(xwdHostLoadScopeBegin(file, path.c_str(), prefix.data(), prefix.size(), &scope),
                statusOk);

  // More blocks than the scope reserves, of different sizes, looked up out of order.
  std::vector<uint8_t*> blocks;
  for (uint64_t i = 0; i < 300; ++i)
    blocks.push_back(static_cast<uint8_t*>(hkAlloc(i + 1, 4, __LINE__, here)));
  for (size_t i = 0; i < blocks.size(); i += 37) {
    const uint64_t size = (i + 1) * 4;
    struct Probe {
      const uint8_t* at;
      uint64_t room;
    } probes[] = {{blocks[i], size},
                  {blocks[i] + size / 2, size - size / 2},
                  {blocks[i] + size - 1, 1},
                  {blocks[i] + size, 0}};
    for (const Probe& p : probes) {
      uint64_t room = 99;
      EXPECT_STATUS(xwdHostLoadScopeRoom(scope, p.at, &room), statusOk);
      // One past the end may be another block's start; then that one holds it.
      if (p.room == 0 && room != 0) {
        EXPECT_TRUE(std::find(blocks.begin(), blocks.end(), p.at) != blocks.end()) << i;
        continue;
      }
      EXPECT_EQ(room, p.room) << "block " << i << " at +" << (p.at - blocks[i]);
    }
  }

  void* empty = hkAlloc(0, 8, __LINE__, here);
  void* fromOtherThread = nullptr;
  uint64_t roomThere = 99;
  std::thread([&] {
    fromOtherThread = hkAlloc(1, 32, __LINE__, here);
    xwdHostLoadScopeRoom(scope, blocks[0], &roomThere);
  }).join();
  void* freed = hkAlloc(1, 32, __LINE__, here);
  hkFree(freed, __LINE__, here);
  struct Unheld {
    const char* what;
    const void* at;
  } unheld[] = {{"a block from before the scope", before},
                {"a block of 0 bytes", empty},
                {"a block from another thread", fromOtherThread},
                {"a freed block", freed},
                {"null", nullptr},
                {"the stack", &roomThere}};
  for (const Unheld& u : unheld) {
    uint64_t room = 99;
    EXPECT_STATUS(xwdHostLoadScopeRoom(scope, u.at, &room), statusOk) << u.what;
    EXPECT_EQ(room, 0u) << u.what;
  }
  EXPECT_EQ(roomThere, 0u) << "asked from a thread not the scope's";

  for (uint8_t* b : blocks)
    hkFree(b, __LINE__, here);
  uint64_t room = 99;
  EXPECT_STATUS(xwdHostLoadScopeRoom(scope, blocks[5], &room), statusOk);
  EXPECT_EQ(room, 0u) << "after its hkFree";
  hkFree(empty, __LINE__, here);
  hkFree(fromOtherThread, __LINE__, here);
  hkFree(before, __LINE__, here);
}

TEST_F(LoadScope, OneScopeAThreadAndOnlyItsThreadEndsIt) {
  XwdHostLoadScope* second = reinterpret_cast<XwdHostLoadScope*>(1);
  EXPECT_STATUS(xwdHostLoadScopeBegin(file, path.c_str(), prefix.data(), prefix.size(), &second),
                statusBadFormat);
  EXPECT_EQ(second, nullptr);

  Status otherBegin = 0, otherEnd = 0, endOfOurs = 0;
  std::thread([&] {
    XwdHostLoadScope* own = nullptr;
    otherBegin = xwdHostLoadScopeBegin(file, path.c_str(), nullptr, 0, &own);
    otherEnd = xwdHostLoadScopeEnd(own);
    endOfOurs = xwdHostLoadScopeEnd(scope);
  }).join();
  EXPECT_STATUS(otherBegin, statusOk) << "each thread has its own";
  EXPECT_STATUS(otherEnd, statusOk);
  EXPECT_STATUS(endOfOurs, statusBadFormat) << "another thread's scope stays open";

  FileHandle view = openRead(path.c_str());
  ASSERT_NE(view, noFile);
  EXPECT_BYTES(readAt(view, 0, 4), std::vector<uint8_t>(prefix.begin(), prefix.begin() + 4))
      << "still a view";
  EXPECT_STATUS(hkClose(view), statusOk);
  EXPECT_STATUS(xwdHostLoadScopeEnd(nullptr), statusOk);
}

TEST(LoadScopeBegin, RefusesMissingArgumentsAndStreams) {
  hosttest::TempDir dir;
  const std::string path = dir.file("a.xwd");
  writeFile(path, filled(8, 0));
  FileHandle file = openRead(path.c_str());
  ASSERT_NE(file, noFile);
  const uint8_t prefix[4] = {};
  struct Case {
    const char* what;
    FileHandle file;
    const char* name;
    const uint8_t* prefix;
    uint64_t prefixBytes;
    Status want;
  } cases[] = {
      {"no file", noFile, path.c_str(), prefix, 4, statusNullArgument},
      {"file 0", 0, path.c_str(), prefix, 4, statusNullArgument},
      {"no name", file, nullptr, prefix, 4, statusNullArgument},
      {"no prefix with bytes", file, path.c_str(), nullptr, 4, statusNullArgument},
  };
  for (const Case& c : cases) {
    XwdHostLoadScope* scope = reinterpret_cast<XwdHostLoadScope*>(1);
    EXPECT_STATUS(xwdHostLoadScopeBegin(c.file, c.name, c.prefix, c.prefixBytes, &scope), c.want)
        << c.what;
    EXPECT_EQ(scope, nullptr) << c.what;
  }
  EXPECT_STATUS(xwdHostLoadScopeBegin(file, path.c_str(), prefix, 4, nullptr), statusNullArgument);

  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int writer = -1;
  std::thread opener([&] { writer = open(fifo.c_str(), O_WRONLY); });
  FileHandle stream = openRead(fifo.c_str());
  opener.join();
  ASSERT_NE(stream, noFile);
  XwdHostLoadScope* scope = nullptr;
  EXPECT_STATUS(xwdHostLoadScopeBegin(stream, fifo.c_str(), prefix, 4, &scope), statusBadFormat);
  EXPECT_EQ(scope, nullptr);
  close(writer);
  EXPECT_STATUS(hkClose(stream), statusOk);
  EXPECT_STATUS(hkClose(file), statusOk);
}

TEST(LoadScopeIdentity, ChangesWithAnInPlaceRewriteAndNamesTheHandlesFile) {
  hosttest::TempDir dir;
  const std::string path = dir.file("a.xwd");
  writeFile(path, filled(64, 0));
  FileHandle file = openRead(path.c_str());
  ASSERT_NE(file, noFile);
  XwdHostFileIdentity first, again, after;
  ASSERT_STATUS(xwdHostFileIdentify(file, &first), statusOk);
  ASSERT_STATUS(xwdHostFileIdentify(file, &again), statusOk);
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0) << "nothing changed";
  EXPECT_EQ(first.size, 64u);

  // File times advance by the kernel's clock tick; a rewrite within one tick
  // of the first look may keep them, which the header states.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rewriteInPlace(path, 0, std::vector<uint8_t>(16, 0xEE));
  ASSERT_STATUS(xwdHostFileIdentify(file, &after), statusOk);
  EXPECT_EQ(after.inode, first.inode);
  EXPECT_EQ(after.size, first.size);
  EXPECT_NE(std::memcmp(&first, &after, sizeof first), 0) << "same size, new times";

  XwdHostFileIdentity cleared;
  std::memset(&cleared, 0x5A, sizeof cleared);
  EXPECT_STATUS(xwdHostFileIdentify(noFile, &cleared), statusNullArgument);
  EXPECT_EQ(cleared.inode, 0u);
  EXPECT_STATUS(xwdHostFileIdentify(file, nullptr), statusNullArgument);
  EXPECT_STATUS(hkClose(file), statusOk);
}

// What the row callback saw of each row the module delivered.
struct SeenRows {
  const XwdHostLoadScope* scope;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint64_t> rooms;
};

Status recordRow(uint64_t hostContext, HostBitmap* /*bitmap*/, const uint8_t* row,
                 uint32_t /*flags*/, int32_t /*rowIndex*/, int32_t rowCount, uint64_t rowBytes) {
  auto* seen = reinterpret_cast<SeenRows*>(static_cast<uintptr_t>(hostContext));
  uint64_t room = 0;
  if (xwdHostLoadScopeRoom(seen->scope, row, &room) != statusOk)
    return statusBadFormat;
  seen->rooms.push_back(room);
  // Only what the block holds is read, so a shorter row than the host's is caught here.
  if (room < rowBytes * uint64_t(rowCount))
    return statusBadFormat;
  for (int32_t r = 0; r < rowCount; ++r)
    seen->rows.emplace_back(row + r * rowBytes, row + (r + 1) * rowBytes);
  return statusOk;
}

// The host describes a 4 x 2 file; before the module loads it, the path is
// rewritten in place as a 16 x 4 file. The module reads the header the host
// read and delivers 4-byte rows of the file's bytes after it.
TEST(LoadScopeModule, RowsFollowTheHostsHeaderAfterTheFileIsRewritten) {
  hosttest::TempDir dir;
  const std::string path = dir.file("rewritten.xwd");
  const std::vector<uint8_t> described = testdump::x11Header({});  // 4 x 2, 8 bits
  std::vector<uint8_t> original = described;
  testdump::append(original, filled(8, 1));
  writeFile(path, original);

  FileHandle file = openRead(path.c_str());
  ASSERT_NE(file, noFile);
  std::vector<uint8_t> header(described.size());
  ASSERT_EQ(hkRead(file, header.data(), uint32_t(header.size())), header.size());
  XwdHostFileIdentity before;
  ASSERT_STATUS(xwdHostFileIdentify(file, &before), statusOk);

  std::vector<uint8_t> rewritten = testdump::x11Header({.pixmap_width = 16,
                                                        .pixmap_height = 4,
                                                        .bytes_per_line = 16,
                                                        .window_width = 16,
                                                        .window_height = 4});
  testdump::append(rewritten, filled(64, 0x80));
  rewriteInPlace(path, 0, rewritten);

  XwdHostLoadScope* scope = nullptr;
  ASSERT_STATUS(xwdHostLoadScopeBegin(file, path.c_str(), header.data(), header.size(), &scope),
                statusOk);
  SeenRows seen{scope, {}, {}};
  HostBitmap* bitmap = nullptr;
  ASSERT_STATUS(xwdHostBitmapCreate(4, 2, 8, 4, &bitmap), statusOk);
  LoadRequest request;
  ASSERT_STATUS(xwdHostLoadRequestInit(&request, path.c_str(), bitmap, recordRow, 4,
                                       reinterpret_cast<uintptr_t>(&seen)),
                statusOk);
  EXPECT_STATUS(testmodule::module().load(&request), statusOk);
  EXPECT_STATUS(xwdHostLoadScopeEnd(scope), statusOk);

  ASSERT_EQ(seen.rows.size(), 2u) << "the described height";
  const size_t data = described.size();
  EXPECT_BYTES(seen.rows[0],
               std::vector<uint8_t>(rewritten.begin() + data, rewritten.begin() + data + 4));
  EXPECT_BYTES(seen.rows[1],
               std::vector<uint8_t>(rewritten.begin() + data + 4, rewritten.begin() + data + 8));
  for (uint64_t room : seen.rooms)
    EXPECT_GE(room, 4u) << "each row lies in a block of the module's";

  XwdHostFileIdentity after;
  ASSERT_STATUS(xwdHostFileIdentify(file, &after), statusOk);
  EXPECT_NE(after.size, before.size) << "the host can tell the file changed under it";
  EXPECT_STATUS(xwdHostBitmapDestroy(bitmap), statusOk);
  EXPECT_STATUS(hkClose(file), statusOk);
}

}  // namespace
