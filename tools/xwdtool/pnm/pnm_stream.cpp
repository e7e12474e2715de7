#include "pnm_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include "descriptor_io.h"

namespace xwdtool {

namespace {

// The chunk's bytes at its offset; on a stream only where the last chunk
// ended.
Status writeChunk(int fd, bool seekable, uint64_t* position, const PnmChunk& chunk) {
  if (!seekable) {
    if (chunk.offset != *position) {
      errno = ESPIPE;  // a row out of order on a stream
      return statusWriteFailed;
    }
    if (!writeAll(fd, chunk.bytes.get(), chunk.used))
      return statusWriteFailed;
    *position += chunk.used;
    return statusOk;
  }
  if (chunk.offset > uint64_t(std::numeric_limits<off_t>::max()) - chunk.used) {
    errno = EFBIG;
    return statusWriteFailed;
  }
  for (size_t done = 0; done < chunk.used;) {
    const size_t piece = std::min(chunk.used - done, pnmWriteBytes);
    const ssize_t put = pwrite(fd, chunk.bytes.get() + done, piece, off_t(chunk.offset + done));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      if (put == 0)
        errno = EIO;
      return statusWriteFailed;
    }
    done += size_t(put);
  }
  return statusOk;
}

// Writes the chunks in the order they were handed over until told that no
// more come; after a failure it only hands them back.
void runWriter(PnmStream* stream) {
  PnmWriter& writer = stream->writer;
  std::unique_lock<std::mutex> hold(writer.lock);
  for (;;) {
    writer.changed.wait(hold, [&writer] { return !writer.full.empty() || writer.ending; });
    if (writer.full.empty())
      return;
    PnmChunk chunk = std::move(writer.full.front());
    writer.full.pop_front();
    const bool drop = writer.failed;
    hold.unlock();
    const Status status =
        drop ? statusOk : writeChunk(stream->fd, stream->seekable, &writer.position, chunk);
    const int error = errno;
    // The file is flushed before it is put in place: the disk's part of that
    // starts now, beside the decode, instead of all of it in the fsync.
    // Only a hint; the fsync still answers for every byte.
    if (status == statusOk && !drop && stream->writebackEarly)
      sync_file_range(stream->fd, off_t(chunk.offset), off_t(chunk.used), SYNC_FILE_RANGE_WRITE);
    hold.lock();
    if (status != statusOk && !writer.failed)
      writer.error = error;
    if (status != statusOk)
      writer.failed = true;
    chunk.used = 0;
    writer.spare.push_back(std::move(chunk));
    writer.changed.notify_all();
  }
}

Status makeChunk(PnmStream* stream, PnmChunk* chunk) {
  const size_t capacity = size_t(std::min<uint64_t>(stream->chunkBytes, stream->fileBytes));
  chunk->bytes.reset(new (std::nothrow) uint8_t[std::max<size_t>(capacity, 1)]);
  if (chunk->bytes == nullptr)
    return statusNoMemory;
  chunk->capacity = std::max<size_t>(capacity, 1);
  chunk->used = 0;
  ++stream->chunksMade;
  return statusOk;
}

// Gives the filling chunk to the writer and, unless last, takes an empty one
// that starts at offset.
Status handOver(PnmStream* stream, uint64_t offset, bool last) {
  PnmWriter& writer = stream->writer;
  PnmChunk& filling = stream->filling;
  if (!writer.thread.joinable()) {
    if (filling.used > 0 &&
        writeChunk(stream->fd, stream->seekable, &writer.position, filling) != statusOk) {
      writer.error = errno;
      writer.failed = true;
      return statusWriteFailed;
    }
    filling.used = 0;
    filling.offset = offset;
    return statusOk;
  }
  std::unique_lock<std::mutex> hold(writer.lock);
  if (writer.failed)
    return statusWriteFailed;
  if (filling.used > 0) {
    writer.full.push_back(std::move(filling));
    filling = PnmChunk{};
    writer.changed.notify_all();
  }
  if (last)
    return statusOk;
  if (filling.bytes == nullptr && writer.spare.empty() && stream->chunksMade < pnmChunkCount) {
    hold.unlock();
    const Status status = makeChunk(stream, &filling);
    filling.offset = offset;
    return status;
  }
  if (filling.bytes == nullptr) {
    writer.changed.wait(hold, [&writer] { return !writer.spare.empty() || writer.failed; });
    if (writer.failed)
      return statusWriteFailed;
    filling = std::move(writer.spare.back());
    writer.spare.pop_back();
  }
  filling.used = 0;
  filling.offset = offset;
  return statusOk;
}

// Bytes onto the filling chunk; a full one is handed over when more come,
// so that the last stays for endPnmStream.
Status append(PnmStream* stream, const uint8_t* bytes, uint64_t count) {
  PnmChunk& filling = stream->filling;
  while (count > 0) {
    if (filling.used == filling.capacity) {
      const Status status = handOver(stream, filling.offset + filling.used, false);
      if (status != statusOk)
        return status;
    }
    const size_t take = size_t(std::min<uint64_t>(count, filling.capacity - filling.used));
    std::memcpy(filling.bytes.get() + filling.used, bytes, take);
    filling.used += take;
    bytes += take;
    count -= take;
  }
  return statusOk;
}

Status failWrite(PnmStream* stream, Status status) {
  stream->writeFailed = true;
  return status;
}

}  // namespace

Status startPnmStream(void* context, uint32_t width, uint32_t height) {
  auto* stream = static_cast<PnmStream*>(context);
  if (stream->chunkBytes == 0)
    return statusBadFormat;
  std::string header;
  Status status = pnmHeaderText(width, height, stream->kind, &header);
  if (status != statusOk)
    return failWrite(stream, statusWriteFailed);
  status = safeOutputBegin(stream->context, *stream->output, &stream->safe);
  if (status != statusOk) {
    stream->createFailed = true;
    return status;
  }
  stream->begun = true;
  do {
    stream->fd =
        open(stream->safe.writePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (stream->fd < 0 && errno == EINTR);
  if (stream->fd < 0) {
    stream->writer.error = errno;
    return failWrite(stream, statusCreateFailed);
  }
  stream->seekable = lseek(stream->fd, 0, SEEK_CUR) >= 0;
  stream->writebackEarly = stream->safe.way == SafeOutput::Way::replace;
  stream->headerBytes = header.size();
  stream->rowBytes = uint64_t(width) * 3;
  const uint64_t most = std::numeric_limits<uint64_t>::max();
  stream->fileBytes = height != 0 && stream->rowBytes > (most - stream->headerBytes) / height
                          ? most
                          : stream->headerBytes + stream->rowBytes * height;
  status = makeChunk(stream, &stream->filling);
  if (status != statusOk)
    return failWrite(stream, status);
  stream->filling.offset = 0;
  try {
    stream->writer.thread = std::thread(runWriter, stream);
  } catch (const std::system_error&) {
    // No thread: every chunk is written here, as it fills.
  }
  status = append(stream, reinterpret_cast<const uint8_t*>(header.data()), header.size());
  return status == statusOk ? statusOk : failWrite(stream, status);
}

Status writePnmRow(void* context, uint32_t rowIndex, const uint8_t* rgb) {
  auto* stream = static_cast<PnmStream*>(context);
  if (rowIndex != stream->next) {
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    if (rowIndex != 0 && stream->rowBytes > (most - stream->headerBytes) / rowIndex)
      return failWrite(stream, statusWriteFailed);
    const uint64_t offset = stream->headerBytes + uint64_t(rowIndex) * stream->rowBytes;
    const Status status = handOver(stream, offset, false);
    if (status != statusOk)
      return failWrite(stream, status);
  }
  const Status status = append(stream, rgb, stream->rowBytes);
  if (status != statusOk)
    return failWrite(stream, status);
  stream->next = rowIndex + 1;
  return statusOk;
}

Status endPnmStream(PnmStream* stream, Status status) {
  PnmWriter& writer = stream->writer;
  if (status == statusOk && stream->fd >= 0 && handOver(stream, 0, true) != statusOk)
    status = failWrite(stream, statusWriteFailed);
  if (writer.thread.joinable()) {
    {
      std::lock_guard<std::mutex> hold(writer.lock);
      writer.ending = true;
      // A failure drops what was not written yet.
      if (status != statusOk)
        writer.failed = true;
    }
    writer.changed.notify_all();
    writer.thread.join();
  }
  if (status == statusOk && writer.failed)
    status = failWrite(stream, statusWriteFailed);
  if (stream->fd >= 0 && close(stream->fd) != 0 && status == statusOk) {
    writer.error = errno;
    status = failWrite(stream, statusWriteFailed);
  }
  stream->fd = -1;
  stream->filling = PnmChunk{};
  writer.full.clear();
  writer.spare.clear();
  return status;
}

}  // namespace xwdtool
