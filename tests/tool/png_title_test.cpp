// XWD to PNG keeps the window name as the PNG's Title text, read back here by
// libpng: tEXt where Latin-1 holds it, iTXt for other UTF-8, none for a name
// that is neither or empty.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dump_bytes.h"
#include "tool_runner.h"

namespace {

// A 2 x 1 file under `name`: 8 bits of palette (the values path) or 32 bits
// of true colour (the RGB path).
std::vector<uint8_t> namedXwd(const std::string& name, bool palette) {
  testdump::X11Fields f{.header_size = uint32_t(100 + name.size() + 1),
                        .pixmap_depth = palette ? 8u : 24u,
                        .pixmap_width = 2,
                        .pixmap_height = 1,
                        .bits_per_pixel = palette ? 8u : 32u,
                        .bytes_per_line = palette ? 2u : 8u,
                        .visual_class = palette ? 3u : 4u,
                        .red_mask = palette ? 0u : 0xFF0000u,
                        .green_mask = palette ? 0u : 0xFF00u,
                        .blue_mask = palette ? 0u : 0xFFu,
                        .ncolors = palette ? 2u : 0u};
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  std::copy(name.begin(), name.end(), bytes.begin() + 100);
  if (palette) {
    testdump::append(bytes, testdump::x11ColorBig(0, 0xFFFF, 0, 0));
    testdump::append(bytes, testdump::x11ColorBig(1, 0, 0, 0xFFFF));
    bytes.insert(bytes.end(), {0, 1});
  } else {
    bytes.insert(bytes.end(), {0, 0xFF, 0, 0, 0, 0, 0, 0xFF});
  }
  return bytes;
}

struct Text {
  std::string key, text;
  int compression = 0;
};

std::vector<Text> textsOf(const std::string& path) {
  std::vector<Text> texts;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return texts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_textp found = nullptr;
    const int count = png_get_text(png, info, &found, nullptr);
    for (int k = 0; k < count; ++k)
      texts.push_back({found[k].key,
                       std::string(found[k].text, found[k].itxt_length ? found[k].itxt_length
                                                                       : found[k].text_length),
                       found[k].compression});
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return texts;
}

TEST(PngTitle, KeepsTheWindowName) {
  const struct {
    const char* what;
    std::string name;
    bool kept;
    int compression;  // PNG_TEXT_COMPRESSION_NONE: tEXt; PNG_ITXT_COMPRESSION_NONE: iTXt
  } cases[] = {
      {"ASCII", "xterm: ~/src", true, PNG_TEXT_COMPRESSION_NONE},
      {"Latin-1 bytes", "caf\xE9", true, PNG_TEXT_COMPRESSION_NONE},
      {"UTF-8 beyond Latin-1", "\xE6\x97\xA5\xE6\x9C\xAC", true, PNG_ITXT_COMPRESSION_NONE},
      {"a control character", std::string("a\x1b[2Jb"), false, 0},
      {"no name", "", false, 0},
  };
  tooltest::ScratchDir dir;
  for (const auto& c : cases) {
    for (const bool palette : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (palette ? ", palette" : ", true colour"));
      tooltest::writeFile(dir.path("in.xwd"), namedXwd(c.name, palette));
      const auto run = tooltest::runTool({"convert", dir.path("in.xwd"), dir.path("out.png")});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::vector<Text> texts = textsOf(dir.path("out.png"));
      if (!c.kept) {
        EXPECT_TRUE(texts.empty());
        continue;
      }
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].key, "Title");
      EXPECT_EQ(texts[0].compression, c.compression);
      // libpng hands Latin-1 as the bytes stored.
      EXPECT_EQ(texts[0].text, c.name);
    }
  }
}

}  // namespace
