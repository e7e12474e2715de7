#include "png_idat.h"
#include "picture_names.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "png_filter.h"
#include "usable_cores.h"

namespace xwdtool {

namespace {

constexpr uint64_t defaultBandBytes = uint64_t{512} << 10;
constexpr size_t windowBytes = size_t{32} << 10;      // deflate's reach back
constexpr uint64_t maxBandBytes = uint64_t{1} << 30;  // zlib counts in 32 bits
constexpr uint32_t maxThreads = 16;

void putBig32(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value >> 24);
  out[1] = uint8_t(value >> 16);
  out[2] = uint8_t(value >> 8);
  out[3] = uint8_t(value);
}

struct BandPlan {
  uint32_t rowsPerBand = 1;
  uint32_t bandCount = 0;
  size_t filteredRow = 0;  // rowBytes + the filter type byte
  int32_t level = 6;
};

// One band's finished IDAT chunk (length, type, data, CRC) and what the
// join needs of it.
struct Band {
  std::vector<uint8_t> chunk;
  uint32_t adler = 1;
  uint64_t dataBytes = 0;  // filtered bytes the band holds
  Status status = statusOk;
  bool done = false;
};

// What one thread keeps from band to band.
struct BandWorker {
  z_stream stream{};
  bool streamReady = false;
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> scratch[2];
};

Status workerBegin(const PngRowSource& source, const BandPlan& plan, BandWorker* worker) {
  try {
    // A row of values is mapped at a byte a pixel before it is packed.
    const size_t scratch = std::max<size_t>(source.rowBytes, source.width) + 1;
    worker->scratch[0].resize(scratch);
    worker->scratch[1].resize(scratch);
    // A band's rows, or the rows before it that prime the dictionary.
    const size_t windowRows = (windowBytes + plan.filteredRow - 1) / plan.filteredRow;
    worker->filtered.resize(std::max<size_t>(plan.rowsPerBand, windowRows) * plan.filteredRow);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  // Raw deflate: the zlib wrapper is written once around the joined bands.
  // Filtered rows suit Z_FILTERED; palette indices the default strategy.
  const int strategy = source.filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY;
  if (deflateInit2(&worker->stream, plan.level, Z_DEFLATED, -15, 9, strategy) != Z_OK)
    return statusNoMemory;
  worker->streamReady = true;
  return statusOk;
}

void workerEnd(BandWorker* worker) {
  if (worker->streamReady)
    deflateEnd(&worker->stream);
  worker->streamReady = false;
}

// Filters rows [first, first + count) into out, each behind its filter byte.
Status filterRows(const PngRowSource& source, uint32_t first, uint32_t count, BandWorker* worker,
                  uint8_t* out) {
  const uint8_t* previous = nullptr;
  int which = 0;
  Status status = statusOk;
  if (first > 0 && source.filtered)
    status = pngSourceRow(source, first - 1, worker->scratch[which].data(), &previous);
  for (uint32_t r = 0; r < count && status == statusOk; ++r) {
    which ^= 1;
    const uint8_t* row = nullptr;
    status = pngSourceRow(source, first + r, worker->scratch[which].data(), &row);
    if (status == statusOk)
      status = filterPngRow(previous, row, source.rowBytes, source.bytesPerPixel, source.filtered,
                            out + size_t(r) * (source.rowBytes + 1));
    previous = row;
  }
  return status;
}

Status deflateBand(const PngRowSource& source, const BandPlan& plan, uint32_t index,
                   BandWorker* worker, Band* band) {
  const uint32_t height = source.height;
  const uint32_t first = index * plan.rowsPerBand;
  const uint32_t count = std::min(plan.rowsPerBand, height - first);
  const bool last = index + 1 == plan.bandCount;
  z_stream& stream = worker->stream;
  if (deflateReset(&stream) != Z_OK)
    return statusNoMemory;
  Status status = statusOk;
  if (first > 0) {
    // The data just before the band, filtered as the band before filters it.
    const uint32_t rows = uint32_t(
        std::min<uint64_t>(first, (windowBytes + plan.filteredRow - 1) / plan.filteredRow));
    status = filterRows(source, first - rows, rows, worker, worker->filtered.data());
    const size_t have = size_t(rows) * plan.filteredRow;
    const size_t use = std::min(have, windowBytes);
    if (status == statusOk &&
        deflateSetDictionary(&stream, worker->filtered.data() + (have - use), uInt(use)) != Z_OK)
      status = statusNoMemory;
  }
  const size_t bytes = size_t(count) * plan.filteredRow;
  if (status == statusOk)
    status = filterRows(source, first, count, worker, worker->filtered.data());
  if (status != statusOk)
    return status;
  band->adler = uint32_t(adler32(1, worker->filtered.data(), uInt(bytes)));
  band->dataBytes = bytes;

  // Length and type, the zlib header before the first band, the deflate
  // output, then room for the CRC.
  const size_t head = 8 + (index == 0 ? 2 : 0);
  std::vector<uint8_t>& chunk = band->chunk;
  try {
    chunk.resize(head + deflateBound(&stream, uLong(bytes)) + 16);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  if (index == 0) {
    // CMF: deflate with a 32 KiB window; FLG: the level's class and the
    // check bits that make CMF * 256 + FLG a multiple of 31.
    const uint32_t levelClass = plan.level < 2 ? 0 : plan.level < 6 ? 1 : plan.level == 6 ? 2 : 3;
    const uint32_t cmf = 0x78, flg = levelClass << 6;
    chunk[8] = uint8_t(cmf);
    chunk[9] = uint8_t(flg + (31 - (cmf * 256 + flg) % 31) % 31);
  }
  stream.next_in = worker->filtered.data();
  stream.avail_in = uInt(bytes);
  size_t written = head;
  // Every band but the last ends on an empty stored block (a sync flush):
  // byte-aligned, not final, so the next band's blocks follow it directly.
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream.next_out = chunk.data() + written;
    stream.avail_out = uInt(chunk.size() - 4 - written);
    const int result = deflate(&stream, flush);
    written = size_t(stream.next_out - chunk.data());
    if (result == Z_STREAM_END || (result == Z_OK && stream.avail_out > 0 && !last))
      break;
    if (result != Z_OK && result != Z_BUF_ERROR)
      return statusNoMemory;
    try {
      chunk.resize(chunk.size() * 2);
    } catch (const std::bad_alloc&) {
      return statusNoMemory;
    }
  }
  chunk.resize(written + 4);
  putBig32(chunk.data(), uint32_t(written - 8));
  std::memcpy(chunk.data() + 4, "IDAT", 4);
  putBig32(chunk.data() + written, uint32_t(crc32(0, chunk.data() + 4, uInt(written - 4))));
  return statusOk;
}

Status writeChunk(std::FILE* file, const std::vector<uint8_t>& chunk) {
  return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size() ? statusOk
                                                                          : statusWriteFailed;
}

// The Adler-32 of all the data, as the stream's last four bytes, in an IDAT
// chunk of its own.
Status writeTrailer(std::FILE* file, uint32_t adler) {
  std::vector<uint8_t> chunk(16);
  putBig32(chunk.data(), 4);
  std::memcpy(chunk.data() + 4, "IDAT", 4);
  putBig32(chunk.data() + 8, adler);
  putBig32(chunk.data() + 12, uint32_t(crc32(0, chunk.data() + 4, 8)));
  return writeChunk(file, chunk);
}

// Bands on the calling thread, each written as soon as it is made.
Status writeBandsHere(std::FILE* file, const PngRowSource& source, const BandPlan& plan) {
  BandWorker worker;
  Status status = workerBegin(source, plan, &worker);
  uint32_t adler = 1;
  for (uint32_t b = 0; b < plan.bandCount && status == statusOk; ++b) {
    Band band;
    status = deflateBand(source, plan, b, &worker, &band);
    if (status == statusOk)
      status = writeChunk(file, band.chunk);
    adler = uint32_t(adler32_combine(adler, band.adler, z_off_t(band.dataBytes)));
  }
  workerEnd(&worker);
  return status == statusOk ? writeTrailer(file, adler) : status;
}

// The bands shared between the worker threads, which take them in order,
// and the calling thread, which writes them in order. Workers stay within a
// few bands of the writer, so that memory does not grow with the image.
struct BandQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Band> bands;
  uint32_t next = 0;     // the next band a worker takes
  uint32_t written = 0;  // bands written so far
  uint32_t ahead = 0;    // how far beyond the writer workers may go
  bool stop = false;
};

void runWorker(const PngRowSource& source, const BandPlan& plan, BandQueue* queue) {
  BandWorker worker;
  const Status begun = workerBegin(source, plan, &worker);
  for (;;) {
    uint32_t index = 0;
    {
      std::unique_lock<std::mutex> hold(queue->lock);
      queue->changed.wait(hold, [queue, &plan] {
        return queue->stop || queue->next >= plan.bandCount ||
               queue->next < queue->written + queue->ahead;
      });
      if (queue->stop || queue->next >= plan.bandCount)
        break;
      index = queue->next++;
    }
    Band made;
    made.status = begun == statusOk ? deflateBand(source, plan, index, &worker, &made) : begun;
    {
      std::lock_guard<std::mutex> hold(queue->lock);
      made.done = true;
      queue->bands[index] = std::move(made);
    }
    queue->changed.notify_all();
  }
  workerEnd(&worker);
}

Status writeBandsThreaded(std::FILE* file, const PngRowSource& source, const BandPlan& plan,
                          uint32_t threads) {
  BandQueue queue;
  try {
    queue.bands.resize(plan.bandCount);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  queue.ahead = 2 * threads;
  std::vector<std::thread> workers;
  try {
    for (uint32_t t = 0; t < threads; ++t)
      workers.emplace_back(runWorker, std::cref(source), std::cref(plan), &queue);
  } catch (...) {
    // Fewer workers only take longer; none at all is handled below.
  }
  Status status = statusOk;
  uint32_t adler = 1;
  if (workers.empty())
    return writeBandsHere(file, source, plan);
  for (uint32_t b = 0; b < plan.bandCount && status == statusOk; ++b) {
    Band band;
    {
      std::unique_lock<std::mutex> hold(queue.lock);
      queue.changed.wait(hold, [&queue, b] { return queue.bands[b].done; });
      band = std::move(queue.bands[b]);
      queue.bands[b] = Band{};
      queue.written = b + 1;
    }
    queue.changed.notify_all();
    status = band.status;
    if (status == statusOk)
      status = writeChunk(file, band.chunk);
    adler = uint32_t(adler32_combine(adler, band.adler, z_off_t(band.dataBytes)));
  }
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.stop = true;
  }
  queue.changed.notify_all();
  for (std::thread& worker : workers)
    worker.join();
  return status == statusOk ? writeTrailer(file, adler) : status;
}

}  // namespace

Status writePngImageData(std::FILE* file, const PngRowSource& source,
                         const PngDeflateOptions& options) {
  if (file == nullptr || (source.image == nullptr && source.values == nullptr))
    return statusNullArgument;
  if (options.level < 0 || options.level > 9 || source.height == 0)
    return statusBadFormat;
  BandPlan plan;
  plan.level = options.level;
  plan.filteredRow = source.rowBytes + 1;
  const uint64_t bandBytes = options.bandBytes != 0
                                 ? std::min<uint64_t>(options.bandBytes, maxBandBytes)
                                 : defaultBandBytes;
  const uint32_t height = source.height;
  plan.rowsPerBand = uint32_t(std::min<uint64_t>(
      height, std::max<uint64_t>(1, (bandBytes + plan.filteredRow - 1) / plan.filteredRow)));
  plan.bandCount = (height + plan.rowsPerBand - 1) / plan.rowsPerBand;
  uint32_t threads = options.threads;
  if (threads == 0) {
    const Status status = usableCores(&threads);
    if (status != statusOk)
      return status;
    threads = std::min(threads, maxThreads);
  }
  threads = std::min(threads, plan.bandCount);
  if (threads <= 1)
    return writeBandsHere(file, source, plan);
  return writeBandsThreaded(file, source, plan, threads);
}

}  // namespace xwdtool
