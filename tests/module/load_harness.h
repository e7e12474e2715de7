// Loads through the built module with the fake kernel, and a readable form of
// the kernel's call log: blocks and palettes are named by the order in which
// they were handed out, so a trace reads "alloc#1(1x100) ... free#1".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "clean_books.h"
#include "dump_bytes.h"
#include "fake_kernel.h"
#include "module_under_test.h"

namespace loadtest {

inline constexpr const char* fileName = "image.xwd";

// Runs fltLoad on bytes as a file, delivering rows of sink.rowBytes bytes.
inline Status load(const std::vector<uint8_t>& bytes, fake::RowSink& sink, HostBitmap* bitmap) {
  fake::kernel().files[fileName] = bytes;
  std::vector<uint8_t> request = fake::loadRequestBytes(fileName, bitmap, &sink);
  return testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data()));
}

inline std::string number(uint64_t value) {
  return std::to_string(value);
}

// The call log from index `from` on, one string per call.
inline std::vector<std::string> trace(size_t from = 0) {
  struct Names {
    std::map<uint64_t, int> live;
    int next = 1;
  } blocks, palettes;
  auto name = [](Names& names, uint64_t pointer, const char* prefix) {
    if (!pointer)
      return std::string("none");
    auto it = names.live.find(pointer);
    if (it == names.live.end())
      it = names.live.emplace(pointer, names.next++).first;
    return prefix + std::to_string(it->second);
  };
  std::vector<std::string> out;
  const std::vector<fake::Call>& calls = fake::kernel().calls;
  for (size_t n = 0; n < calls.size(); ++n) {
    const fake::Call& c = calls[n];
    std::string text;
    switch (c.service) {
      case fake::Service::alloc:
        text = "alloc" + (c.result ? name(blocks, uint64_t(c.result), "#") : std::string()) + "(" +
               number(c.args[0]) + "x" + number(c.args[1]) + ")" + (c.result ? "" : "=null");
        break;
      case fake::Service::free:
        text = "free" + name(blocks, c.args[0], "#");
        blocks.live.erase(c.args[0]);  // a later block may reuse the address
        break;
      case fake::Service::open:
        text = "open";
        break;
      case fake::Service::close:
        text = "close";
        break;
      case fake::Service::seek:
        text = "seek(" + number(c.args[1]) + ")";
        break;
      case fake::Service::read:
        text = "read(" + number(c.args[1]) + ")";
        if (uint64_t(c.result) != c.args[1])
          text += "=" + number(uint64_t(c.result));
        break;
      case fake::Service::greyPalette:
        text = "grey(" + number(c.args[0]) + ")=" + name(palettes, uint64_t(c.result), "P");
        break;
      case fake::Service::fixedPalette:
        text = "fixed(" + number(c.args[0]) + ")=" + name(palettes, uint64_t(c.result), "P");
        break;
      case fake::Service::paletteFromColors:
        text = "colors(" + number(c.args[0]) + ")=" + name(palettes, uint64_t(c.result), "P");
        break;
      case fake::Service::setBitmapPalette:
        text = "setPalette(" + name(palettes, c.args[1], "P") + "," +
               std::to_string(int32_t(c.args[2])) + ")";
        break;
      case fake::Service::freePalette:
        text = "freePalette(" + name(palettes, c.args[0], "P") + ")";
        palettes.live.erase(c.args[0]);
        break;
      case fake::Service::row: {
        char flags[8];
        std::snprintf(flags, sizeof flags, "%02X", unsigned(c.args[0]));
        text = "row" + number(c.args[1]) + "/" + flags;
        break;
      }
      default:
        text = fake::serviceName(c.service);
    }
    if (n >= from)
      out.push_back(text);
  }
  return out;
}

// The calls of the services named, in order, from the trace.
inline std::vector<std::string> only(const std::vector<std::string>& all,
                                     std::initializer_list<const char*> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& call : all)
    for (const char* prefix : prefixes)
      if (call.rfind(prefix, 0) == 0) {
        kept.push_back(call);
        break;
      }
  return kept;
}

// The host calls that show that a reader ran.
inline std::vector<std::string> readerCalls() {
  return only(trace(), {"grey", "fixed", "colors", "setPalette", "row"});
}

// The reader's part of a load's trace: after fltLoad's header conversion
// (whose scratch block is freed first), up to fltLoad's closing of the file.
inline std::vector<std::string> readerTrace() {
  std::vector<std::string> all = trace();
  size_t begin = 0, end = all.size();
  while (begin < all.size() && all[begin].rfind("free", 0) != 0)
    ++begin;
  if (end >= 2 && all[end - 2] == "close")
    end -= 2;
  if (begin < end)
    return std::vector<std::string>(all.begin() + long(begin) + 1, all.begin() + long(end));
  return {};
}

// A whole file: header bytes, colormap entries, then image data.
inline std::vector<uint8_t> dumpFile(std::vector<uint8_t> header,
                                     const std::vector<std::vector<uint8_t>>& colors,
                                     const std::vector<uint8_t>& data) {
  for (const auto& entry : colors)
    testdump::append(header, entry);
  testdump::append(header, data);
  return header;
}

// count bytes 00, 01, 02 ... (modulo 256).
inline std::vector<uint8_t> counting(size_t count, uint8_t first = 0) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = uint8_t(first + i);
  return bytes;
}

// Resets the fake kernel before each test and checks its books after.
class LoadTest : public fake::CleanBooksTest<> {
 protected:
  Status run(const std::vector<uint8_t>& bytes, uint32_t rowBytes) {
    sink = fake::RowSink{};
    sink.rowBytes = rowBytes;
    sink.failAtRow = failAtRow;
    sink.failWith = failWith;
    return load(bytes, sink, &bitmap);
  }
  // The rows delivered, as hex strings.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& row : sink.rows)
      out.push_back(testdump::hex(row));
    return out;
  }

  fake::RowSink sink;
  HostBitmap bitmap{};
  int32_t failAtRow = -1;
  Status failWith = 0;
};

}  // namespace loadtest
