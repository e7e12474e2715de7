// XWD to PPM and PAM is written as the rows are decoded, gathered into
// chunks that a writer thread writes: the file must be, byte for byte, the
// one the whole-image decode writes, wherever the chunks end, and a file that
// fails part way (also in the writer) must leave no output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "pnm_io.h"
#include "pnm_stream.h"
#include "run_context.h"
#include "safe_output.h"
#include "tool_fixtures.h"
#include "tool_runner.h"
#include "xwd_read.h"

namespace {

using testsupport::PrintTo;

// Builds XWD dumps in memory, has the built tool convert them to PPM and PAM, and compares the
// results with what decodeXwd and writePnm give in this process. Each table row names a dump and
// holds a function that builds it, so the bytes are made when the test runs. zpixmap lays out
// header, colormap and rows in that order, and the parameterised test and both failure tests start
// from it. The failure tests stop the output or the input part way and then look through the
// folder for leftovers.
struct StreamCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
};

// A version 7 ZPixmap of the given shape; pixel bytes from (x, y, byte).
std::vector<uint8_t> zpixmap(uint32_t width, uint32_t height, uint32_t bits, uint32_t visual,
                             uint32_t byteOrder, std::vector<std::vector<uint8_t>> colormap,
                             const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& byte) {
  // A 32-bit pixel is declared as depth 24, since the masks below cover 24 bits. Rows are rounded
  // up to whole 32-bit units: 21 pixels of 24 bits are 504 bits, so 16 units or 64 bytes, one more
  // than the 63 the pixels need.
  testdump::X11Fields f{.pixmap_depth = bits == 32 ? 24 : bits,
                        .pixmap_width = width,
                        .pixmap_height = height,
                        .byte_order = byteOrder,
                        .bitmap_unit = 32,
                        .bitmap_pad = 32,
                        .bits_per_pixel = bits,
                        .bytes_per_line = (width * bits + 31) / 32 * 4,
                        .visual_class = visual,
                        .window_width = width,
                        .window_height = height};
  if (visual == 4 && bits >= 24) {
    f.red_mask = 0xFF0000;
    f.green_mask = 0xFF00;
    f.blue_mask = 0xFF;
  }
  // Both counts must match the entries appended below, since a reader finds the first row by
  // skipping that many.
  f.ncolors = f.colormap_entries = uint32_t(colormap.size());
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  for (const std::vector<uint8_t>& entry : colormap)
    testdump::append(bytes, entry);
  // The byte's offset within the row goes in as both the first and the third argument. Padding
  // bytes get their value from the function too, rather than zero.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t b = 0; b < f.bytes_per_line; ++b)
      bytes.push_back(byte(b, y, b));
  return bytes;
}

std::vector<std::vector<uint8_t>> greys(uint32_t count) {
  std::vector<std::vector<uint8_t>> entries;
  // The three channels differ: entry 9 is 36000, 2700 and 47535. Counts up to 17 keep k * 4000
  // within 16 bits.
  for (uint32_t k = 0; k < count; ++k)
    entries.push_back(testdump::x11ColorBig(k, uint16_t(k * 4000), uint16_t(k * 300),
                                            uint16_t(65535 - k * 2000)));
  return entries;
}

class PnmStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PnmStream, WritesTheFileTheWholeImageWrites) {
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, GetParam().file());
  xwdpicture::RgbImage image;
  ASSERT_STATUS(xwdtool::decodeXwd(testmodule::module(), in.c_str(), &image, nullptr), statusOk);
  for (const char* extension : {"ppm", "pam"}) {
    const std::string whole = dir.path(std::string("whole.") + extension);
    std::FILE* file = std::fopen(whole.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_STATUS(
        xwdtool::writePnm(file, image,
                          extension[1] == 'p' ? xwdtool::PnmKind::ppm : xwdtool::PnmKind::pam),
        statusOk);
    std::fclose(file);
    const std::string streamed = dir.path(std::string("streamed.") + extension);
    const auto run = tooltest::runTool({"convert", in, streamed});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_BYTES(tooltest::readFile(streamed), tooltest::readFile(whole)) << extension;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PnmStream,
    testing::Values(
        StreamCase{"truecolor_32_lsb",
                   [] {
                     return zpixmap(37, 9, 32, 4, 0, {}, [](uint32_t b, uint32_t y, uint32_t) {
                       return uint8_t(b * 7 + y * 19);
                     });
                   }},
        StreamCase{"truecolor_24_msb",
                   [] {
                     return zpixmap(21, 6, 24, 4, 1, {}, [](uint32_t b, uint32_t y, uint32_t) {
                       return uint8_t(b * 13 + y);
                     });
                   }},
        StreamCase{"pseudocolor_8_with_undescribed",
                   [] {
                     // Values run from 0 to 13 but the colormap describes 0 to 9, so 10 to 13 are
                     // pixels without an entry.
                     return zpixmap(
                         30, 7, 8, 3, 1, greys(10),
                         [](uint32_t b, uint32_t y, uint32_t) { return uint8_t((b + y) % 14); });
                   }},
        StreamCase{"staticgray_1_bit",
                   [] {
                     // 45 pixels need 6 bytes with 3 bits to spare, and the row is padded to 8, so
                     // the last pixel ends inside a byte.
                     return zpixmap(45, 5, 1, 0, 1, greys(2), [](uint32_t b, uint32_t y, uint32_t) {
                       return uint8_t(0x5A ^ (b * 3 + y));
                     });
                   }}),
    testsupport::CaseName());

// Nothing of the output is left behind in dir but what is named.
void expectNoTemporary(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
        << "left behind: " << entry.path();
}

struct FullDiskCase {
  const char* name;
  uint32_t width, height;
  uint64_t fileSizeLimit;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) {
  *out << c.name;
}

class PnmStreamFullDisk : public testing::TestWithParam<FullDiskCase> {};

// The disk fills part way through the rows: the output is abandoned, an
// existing OUT is kept as it was.
TEST_P(PnmStreamFullDisk, LeavesTheOldOutput) {
  const FullDiskCase& c = GetParam();
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"),
                      zpixmap(c.width, c.height, 32, 4, 0, {},
                              [](uint32_t b, uint32_t y, uint32_t) { return uint8_t(b + y); }));
  const std::string out = dir.path("out.ppm");
  tooltest::writeFile(out, {'o', 'l', 'd'});
  tooltest::RunOptions options;
  options.fileSizeLimit = c.fileSizeLimit;
  const auto run = tooltest::runTool({"convert", dir.path("in.xwd"), out}, options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(out + ": cannot write"), std::string::npos) << run.err;
  EXPECT_BYTES(tooltest::readFile(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
  expectNoTemporary(dir.path(""));
}

INSTANTIATE_TEST_SUITE_P(Table, PnmStreamFullDisk,
                         testing::Values(
                             // The header and a dozen rows.
                             FullDiskCase{"in_the_first_chunk", 64, 40, 3000},
                             // 6 MiB of PPM: the first chunk is written whole, the second fails
                             // part way while the decode fills the next.
                             FullDiskCase{"in_a_later_chunk", 1024, 2048,
                                          xwdtool::pnmChunkBytes + xwdtool::pnmChunkBytes / 4}),
                         [](const testing::TestParamInfo<FullDiskCase>& param) {
                           return std::string(param.param.name);
                         });

// A file that ends inside its rows: the same refusal as before, and nothing
// at OUT.
TEST(PnmStreamFailure, ACutFileLeavesNoOutput) {
  tooltest::ScratchDir dir;
  std::vector<uint8_t> bytes =
      zpixmap(40, 30, 32, 4, 0, {}, [](uint32_t b, uint32_t, uint32_t) { return uint8_t(b); });
  // A row takes 160 bytes, so 400 removes two and a half of the 30: 27 whole rows remain and the
  // next breaks off in its middle.
  bytes.resize(bytes.size() - 400);
  tooltest::writeFile(dir.path("cut.xwd"), bytes);
  const std::string out = dir.path("out.ppm");
  const auto run = tooltest::runTool({"convert", dir.path("cut.xwd"), out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir.path("cut.xwd") + ": "), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  expectNoTemporary(dir.path(""));
}

// In process, as convert streams, with the chunk size the case asks for.

// The bytes of a 32-bit LSBFirst TrueColor row, pixel x being blue, green,
// red and a pad byte; and its PPM or PAM, made by hand.
uint8_t truecolorByte(uint32_t b, uint32_t y, uint32_t) {
  return uint8_t(b * 7 + y * 19 + 3);
}

std::vector<uint8_t> truecolorFile(uint32_t width, uint32_t height) {
  return zpixmap(width, height, 32, 4, 0, {}, truecolorByte);
}

std::vector<uint8_t> truecolorPnm(uint32_t width, uint32_t height, xwdtool::PnmKind kind) {
  const std::string header =
      kind == xwdtool::PnmKind::pam
          ? "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"
          : "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t channel : {2u, 1u, 0u})
        bytes.push_back(truecolorByte(4 * x + channel, y, 0));
  return bytes;
}

// A PnmStream whose rows are counted on their way in.
struct CountedStream {
  xwdtool::RunContext context;
  std::string output;
  xwdtool::PnmStream stream;
  uint32_t rows = 0;
};

Status startCounted(void* context, uint32_t width, uint32_t height) {
  return xwdtool::startPnmStream(&static_cast<CountedStream*>(context)->stream, width, height);
}

Status countRow(void* context, uint32_t rowIndex, const uint8_t* rgb) {
  auto* counted = static_cast<CountedStream*>(context);
  ++counted->rows;
  return xwdtool::writePnmRow(&counted->stream, rowIndex, rgb);
}

// decodeXwdRows into the stream, then the output committed or abandoned, as
// convert does; the status of the whole.
Status streamInto(const std::string& in, xwdtool::PnmKind kind, size_t chunkBytes,
                  CountedStream* counted) {
  counted->stream.context = &counted->context;
  counted->stream.output = &counted->output;
  counted->stream.kind = kind;
  counted->stream.chunkBytes = chunkBytes;
  Status status =
      xwdtool::decodeXwdRows(testmodule::module(), in.c_str(), startCounted, countRow, counted);
  status = xwdtool::endPnmStream(&counted->stream, status);
  if (status == statusOk)
    return xwdtool::safeOutputCommit(&counted->context, &counted->stream.safe);
  if (counted->stream.begun)
    xwdtool::safeOutputAbandon(&counted->context, &counted->stream.safe);
  return status;
}

struct ChunkCase {
  const char* name;
  uint32_t width, height;
  size_t chunkBytes;      // or, when 0:
  uint32_t fileInChunks;  // the file cut into exactly this many chunks
};

void PrintTo(const ChunkCase& c, std::ostream* out) {
  *out << c.name;
}

class PnmStreamChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(PnmStreamChunks, WriteTheFileWhereverTheChunksEnd) {
  const ChunkCase& c = GetParam();
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, truecolorFile(c.width, c.height));
  for (xwdtool::PnmKind kind : {xwdtool::PnmKind::ppm, xwdtool::PnmKind::pam}) {
    const std::vector<uint8_t> want = truecolorPnm(c.width, c.height, kind);
    size_t chunk = c.chunkBytes;
    if (chunk == 0) {
      ASSERT_EQ(want.size() % c.fileInChunks, 0u) << "the case's file does not divide";
      chunk = want.size() / c.fileInChunks;
    }
    CountedStream counted;
    counted.output = dir.path("out.pnm");
    tooltest::writeFile(counted.output, {'o', 'l', 'd'});
    ASSERT_STATUS(streamInto(in, kind, chunk, &counted), statusOk);
    EXPECT_EQ(tooltest::readFile(counted.output), want)
        << "PAM: " << (kind == xwdtool::PnmKind::pam);
    EXPECT_LE(counted.stream.chunksMade, xwdtool::pnmChunkCount);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xwd", "out.pnm"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PnmStreamChunks,
    testing::Values(ChunkCase{"one_row", 37, 1, xwdtool::pnmChunkBytes, 0},
                    ChunkCase{"one_row_in_many_chunks", 37, 1, 16, 0},
                    ChunkCase{"rows_not_a_multiple_of_a_chunk", 10, 9, 64, 0},
                    ChunkCase{"a_chunk_of_one_row", 10, 9, 30, 0},
                    ChunkCase{"a_chunk_smaller_than_a_row", 50, 6, 7, 0},
                    ChunkCase{"chunks_of_one_byte", 5, 4, 1, 0},
                    // 12 + 270 bytes of PPM, 60 + 270 of PAM: three chunks either way.
                    ChunkCase{"the_file_in_whole_chunks", 10, 9, 0, 3},
                    ChunkCase{"hundreds_of_chunks_through_the_writer", 64, 200, 100, 0},
                    ChunkCase{"a_chunk_larger_than_the_file", 10, 9, 1 << 20, 0}),
    [](const testing::TestParamInfo<ChunkCase>& param) { return std::string(param.param.name); });

// A row out of order goes to its own place, the rows after it after it.
TEST(PnmStreamOrder, ARowOutOfOrderGoesToItsPlace) {
  tooltest::ScratchDir dir;
  xwdtool::RunContext context;
  const std::string out = dir.path("out.ppm");
  xwdtool::PnmStream stream;
  stream.context = &context;
  stream.output = &out;
  stream.chunkBytes = 5;  // rows of 6 bytes, across chunks
  ASSERT_STATUS(xwdtool::startPnmStream(&stream, 2, 4), statusOk);
  Status status = statusOk;
  for (uint8_t row : {0, 1, 3, 2}) {
    const uint8_t rgb[6] = {uint8_t(row * 10),     uint8_t(row * 10 + 1), uint8_t(row * 10 + 2),
                            uint8_t(row * 10 + 3), uint8_t(row * 10 + 4), uint8_t(row * 10 + 5)};
    if (status == statusOk)
      status = xwdtool::writePnmRow(&stream, row, rgb);
  }
  ASSERT_STATUS(xwdtool::endPnmStream(&stream, status), statusOk);
  ASSERT_STATUS(xwdtool::safeOutputCommit(&context, &stream.safe), statusOk);
  std::vector<uint8_t> want = tooltest::bytesOf("P6\n2 4\n255\n");
  for (uint8_t row = 0; row < 4; ++row)
    for (uint8_t k = 0; k < 6; ++k)
      want.push_back(uint8_t(row * 10 + k));
  EXPECT_EQ(tooltest::readFile(out), want);
}

// The file-size limit of the test process for a while, its SIGXFSZ ignored
// (as the tool ignores it), so that a write fails with EFBIG.
struct FileSizeLimit {
  struct rlimit before {};
  void (*signalBefore)(int) = SIG_DFL;
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before);
    signalBefore = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = before;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, signalBefore);
  }
};

// A write of the writer thread fails part way: the decode stops soon after
// (no more rows than the chunks that may be in flight), the whole fails as
// a write, and the old output stays.
TEST(PnmStreamFailure, AWriteFailingInTheWriterStopsTheDecode) {
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  const uint32_t width = 64, height = 200;  // rows of 192 bytes
  tooltest::writeFile(in, truecolorFile(width, height));
  CountedStream counted;
  counted.output = dir.path("out.ppm");
  tooltest::writeFile(counted.output, {'o', 'l', 'd'});
  const size_t chunk = 1000;
  const uint64_t limit = 10000;
  Status status = statusOk;
  {
    FileSizeLimit held(limit);
    status = streamInto(in, xwdtool::PnmKind::ppm, chunk, &counted);
  }
  EXPECT_STATUS(status, statusWriteFailed);
  EXPECT_TRUE(counted.stream.writeFailed);
  EXPECT_FALSE(counted.stream.createFailed);
  // Rows fill the chunk being written, those waiting and the one filling.
  EXPECT_LE(uint64_t(counted.rows) * width * 3, limit + (xwdtool::pnmChunkCount + 1) * chunk)
      << counted.rows << " of " << height << " rows decoded";
  EXPECT_EQ(tooltest::readFile(counted.output), (std::vector<uint8_t>{'o', 'l', 'd'}));
  expectNoTemporary(dir.path(""));
}

// Standard output a pipe: the bytes of the file, however the pipe is read.
TEST(PnmStreamOutput, IntoAPipeAreTheBytesOfTheFile) {
  tooltest::ScratchDir dir, temporary;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, truecolorFile(700, 1100));  // 2.3 MB of PPM: two chunks
  for (const char* format : {"ppm", "pam"}) {
    const std::vector<uint8_t> want =
        truecolorPnm(700, 1100, format[1] == 'p' ? xwdtool::PnmKind::ppm : xwdtool::PnmKind::pam);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    tooltest::RunOptions options;
    options.stdoutFd = ends[1];
    options.environment = {{"TMPDIR", temporary.path("")}};
    tooltest::RunningTool tool =
        tooltest::startTool({"convert", "--format", format, in, "-"}, options);
    close(ends[1]);
    std::vector<uint8_t> have;
    uint8_t buffer[65536];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
      have.insert(have.end(), buffer, buffer + got);
    close(ends[0]);
    const auto run = tooltest::finishTool(&tool);
    EXPECT_EQ(run.exitCode, 0) << format << ": " << run.err;
    EXPECT_EQ(have, want) << format;
    EXPECT_EQ(tooltest::namesIn(temporary.path("")), std::vector<std::string>{});
  }
}

// head -c 100: the closed pipe ends the run quietly, with the status of a
// filter killed by SIGPIPE, by no signal.
TEST(PnmStreamOutput, AReaderThatLeavesEarlyEndsTheRunQuietly) {
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, truecolorFile(700, 1100));
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  tooltest::RunOptions options;
  options.stdoutFd = ends[1];
  tooltest::RunningTool tool =
      tooltest::startTool({"convert", "--format", "ppm", in, "-"}, options);
  close(ends[1]);
  uint8_t first[100];
  EXPECT_EQ(read(ends[0], first, sizeof first), 100);
  close(ends[0]);
  const auto run = tooltest::finishTool(&tool);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 141);
  EXPECT_EQ(run.err, "");
}

// No thread of process pid is running (state R in /proc).
bool allThreadsWait(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const std::vector<uint8_t> stat = tooltest::readFile(task.path().string() + "/stat");
    const std::string text(stat.begin(), stat.end());
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'R')
      return false;
  }
  return !error;
}

// OUT a FIFO whose reader stops reading: every buffer fills and the writer
// waits in its write. SIGTERM still ends the process, by the signal, leaving
// nothing.
TEST(PnmStreamOutput, ASignalWhileTheWriterWaitsEndsTheProcess) {
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  // 12 MB of PPM: more than the pipes and every chunk hold.
  tooltest::writeFile(in, truecolorFile(2048, 2048));
  const std::string fifo = dir.path("out.ppm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open first, so that the tool's open for writing finds a reader.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  tooltest::RunOptions options;
  options.timeoutSeconds = 60;
  tooltest::RunningTool tool = tooltest::startTool({"convert", in, fifo}, options);
  // Until the tool opens it, the FIFO reads as empty.
  size_t seen = 0;
  for (int wait = 0; seen < 100 && wait < 30000; ++wait) {
    uint8_t first[100];
    const ssize_t got = read(reader, first, sizeof first - seen);
    if (got > 0)
      seen += size_t(got);
    else
      usleep(1000);
  }
  EXPECT_EQ(seen, 100u);
  bool held = false;
  for (int wait = 0; !(held = allThreadsWait(tool.pid)) && wait < 5000; ++wait)
    usleep(1000);
  kill(tool.pid, SIGTERM);
  const auto run = tooltest::finishTool(&tool);
  close(reader);
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(held) << "the tool was still running when it was stopped";
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xwd", "out.ppm"}));
}

}  // namespace
