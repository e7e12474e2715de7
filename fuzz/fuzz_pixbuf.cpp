// The gdk-pixbuf loader's reading path: the input arrives in pieces into the
// loader's private file, as gdk_pixbuf_loader_write hands it over, and is
// decoded into a GdkPixbuf through the linked-in entry points and the
// reference host kernel. The caller's size function sometimes asks for no
// pixels, as gdk_pixbuf_get_file_info does. A decoded pixbuf is read to its
// last byte, and a small one is saved through fltSave and read again: it
// must come back pixel for pixel.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixbuf_decode.h"
#include "pixbuf_encode.h"
#include "scratch_file.h"
#include "xwdfilter/xwdfilter.h"

namespace {

using namespace xwdpixbuf;

[[noreturn]] void failFuzz(const char* what) {
  std::fprintf(stderr, "pixbuf fuzz: %s\n", what);
  std::abort();
}

struct Told {
  bool noPixels;
  int prepared = 0;
  int updated = 0;
};

void sizeNotice(gint* width, gint* height, gpointer data) {
  if (*width < 1 || *height < 1)
    failFuzz("size notice of no pixels");
  if (static_cast<Told*>(data)->noPixels)
    *width = *height = 0;
}

void preparedNotice(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
  if (pixbuf == nullptr)
    failFuzz("prepared without a pixbuf");
  ++static_cast<Told*>(data)->prepared;
}

void updatedNotice(GdkPixbuf*, int, int, int, int, gpointer data) {
  ++static_cast<Told*>(data)->updated;
}

bool samePixels(const GdkPixbuf* a, const GdkPixbuf* b) {
  const int width = gdk_pixbuf_get_width(a), height = gdk_pixbuf_get_height(a);
  if (width != gdk_pixbuf_get_width(b) || height != gdk_pixbuf_get_height(b))
    return false;
  for (int y = 0; y < height; ++y)
    if (std::memcmp(gdk_pixbuf_read_pixels(a) + size_t(y) * size_t(gdk_pixbuf_get_rowstride(a)),
                    gdk_pixbuf_read_pixels(b) + size_t(y) * size_t(gdk_pixbuf_get_rowstride(b)),
                    size_t(width) * 3) != 0)
      return false;
  return true;
}

void saveAndReadAgain(const XwdModule& module, GdkPixbuf* pixbuf) {
  ScratchFile saved;
  if (scratchFileCreate(&saved) != statusOk)
    failFuzz("no scratch file");
  Failure failure;
  if (encodePixbufXwd(module, pixbuf, &saved, &failure) != statusOk)
    failFuzz(failure.text);
  GdkPixbuf* again = nullptr;
  if (decodeXwdPixbuf(module, saved.path, DecodeNotices{}, &again, &failure) != statusOk)
    failFuzz(failure.text);
  if (!samePixels(pixbuf, again))
    failFuzz("saved and read again, the pixels differ");
  g_object_unref(again);
  scratchFileRelease(&saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The pieces' size and the size notice's answer follow from the input, so
  // that every case replays the same way.
  uint32_t mix = 2166136261u;
  for (size_t k = 0; k < size && k < 64; ++k)
    mix = (mix ^ data[k]) * 16777619u;
  const size_t piece = 1 + mix % 4099;
  Told told{mix % 11 == 0};

  ScratchFile received;
  if (scratchFileCreate(&received) != statusOk)
    failFuzz("no scratch file");
  for (size_t at = 0; at < size; at += piece)
    if (scratchFileAppend(&received, data + at, size - at < piece ? size - at : piece) != statusOk)
      failFuzz("cannot write the scratch file");

  // The module as a host sees it, but linked in rather than opened.
  const XwdModule module{nullptr, &fltInfo, &fltLoad, &fltSave, &VRAX_Load};
  GdkPixbuf* pixbuf = nullptr;
  Failure failure;
  const Status status = decodeXwdPixbuf(
      module, received.path, DecodeNotices{sizeNotice, preparedNotice, updatedNotice, &told},
      &pixbuf, &failure);
  scratchFileRelease(&received);
  if (status != statusOk) {
    if (pixbuf != nullptr || told.prepared != 0 || failure.text[0] == '\0')
      failFuzz("a refusal that left a pixbuf or gave no reason");
    return 0;
  }
  if (told.noPixels || told.prepared != 1 || told.updated != 1)
    failFuzz("a pixbuf made against the notices");
  volatile uint32_t sum = 0;
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  for (int y = 0; y < height; ++y) {
    const guint8* row =
        gdk_pixbuf_read_pixels(pixbuf) + size_t(y) * size_t(gdk_pixbuf_get_rowstride(pixbuf));
    for (int x = 0; x < width * 3; ++x)
      sum = sum + row[x];
  }
  if (uint64_t(width) * uint64_t(height) <= 256 * 256)
    saveAndReadAgain(module, pixbuf);
  g_object_unref(pixbuf);
  return 0;
}
