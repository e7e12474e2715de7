// Loads one file through gdk_pixbuf_new_from_file, as a GTK program opens a
// picture: "W x H" on standard output and exit 0, or the GError's message on
// standard error and exit 1.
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
  std::printf("%d x %d\n", gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  g_object_unref(pixbuf);
  return 0;
}
