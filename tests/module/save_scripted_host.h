// A scripted host for saving: its prepareSave, fetchSaveRow and finishSave
// record every call and deliver a converted bitmap, a row buffer and a colour
// table built as raw bytes at the host's offsets. The SaveRequest and source
// bitmap are raw bytes too, so a layout mistake in the module shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xwdfilter/xwdfilter.h"

namespace savehost {

enum class Callback { prepare, fetch, finish };

// One callback call. Pointers and addresses as integers.
struct Event {
  Callback callback;
  size_t kernelCalls = 0;  // fake kernel calls logged before this one
  uint64_t source = 0;
  // prepare and finish: the addresses passed; finish: also what they hold
  uint64_t convertedAddress = 0, flagsAddress = 0, rowBufferAddress = 0, contextAddress = 0;
  // fetch: the values passed; finish: the values behind the addresses
  uint64_t converted = 0, rowBuffer = 0, context = 0;
  uint32_t flags = 0;  // prepare and finish: *flags on entry; fetch: the flags argument
  int32_t bitsPerPixel = 0, one = 0, rowIndex = 0, rowCount = 0;
  uint64_t paramA = 0, paramB = 0;
};

struct Host {
  // The converted image that prepareSave delivers.
  int32_t width = 4, height = 2, bytesPerLine = 4, rowOrder = 0;
  uint32_t contextColors = 256;   // quads in the table; the block ends right after them
  std::vector<ColorQuad> colors;  // the first quads of the table; contextQuad(i) after them
  uint32_t rowBufferBytes = 0;    // 0: exactly bytesPerLine
  bool deliverConverted = true, deliverRowBuffer = true, deliverContext = true;

  Status prepareResult = statusOk;
  bool prepareSetsFlags = false;
  uint32_t prepareFlags = 0;  // what prepareSave leaves in the flags word
  bool finishSetsFlags = false;
  uint32_t finishFlags = 0;
  std::map<int32_t, Status> fetchResults;  // by row index; 1 otherwise
  // A host that keeps the request and changes its flags while rows are fetched.
  uint32_t fetchSetsRequestBits = 0;
  uint8_t* request = nullptr;

  // Built by prepareSave; their addresses stay put until the next save.
  std::vector<uint8_t> convertedBytes, contextBytes, rowBuffer;
  std::vector<Event> events;
};

// The content fetchSaveRow delivers for source row rowIndex.
std::vector<uint8_t> rowContent(int32_t rowIndex, uint32_t length);
// Quad i of the colour table; reserved is never 0, since the writers ignore it.
ColorQuad contextQuad(uint32_t index);

uint32_t loadU32(const std::vector<uint8_t>& bytes, size_t offset);
// A number stored most significant byte first at offset.
uint64_t bigAt(const std::vector<uint8_t>& bytes, size_t offset, uint32_t width);
uint64_t littleAt(const std::vector<uint8_t>& bytes, size_t offset, uint32_t width);

// One fltSave call as a host makes it. run() builds the source bitmap and the
// request from the fields and calls the module's fltSave. The callbacks find
// their Host through the first 8 bytes of the source bitmap, which are the
// host's own.
struct Save {
  std::string fileName = "out.xwd";
  int32_t formatCode = formatX11Dump;
  int32_t bitsPerPixel = 8;
  uint32_t flags = 0x00420001;
  uint64_t paramA = 0xA0A1A2A3A4A5A6A7, paramB = 0xB0B1B2B3B4B5B6B7;
  int32_t sourceBitsPerPixel = 24, sourceWidth = 4, sourceHeight = 2, sourceRowOrder = 0;
  Host host;

  std::vector<uint8_t> source, request;
  Status run();
  uint32_t requestFlags() const { return loadU32(request, 0x18); }
  std::vector<Event> eventsOf(Callback callback) const;
};

}  // namespace savehost
