// Loads one file through gdk_pixbuf_new_from_file, as a GTK program opens a
// picture: "W x H" and a line of its pixels' red, green and blue in hex on
// standard output and exit 0, or the GError's message on standard error and
// exit 1.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: door_pixbuf_load FILE\n");
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
  if (pixbuf == nullptr) {
    std::fprintf(stderr, "%s\n", error != nullptr ? error->message : "no pixbuf and no error");
    if (error != nullptr)
      g_error_free(error);
    return 1;
  }
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::printf("%d x %d\n", width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        std::printf("%02x",
                    pixels[size_t(y) * size_t(stride) + size_t(x) * size_t(channels) + size_t(c)]);
  std::printf("\n");
  g_object_unref(pixbuf);
  return 0;
}
