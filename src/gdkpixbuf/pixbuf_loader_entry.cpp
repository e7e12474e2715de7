// The gdk-pixbuf loader module: the format's description for
// gdk-pixbuf-query-loaders, and the vtable of whole-file, incremental and
// saving calls. Every call binds the filter module for itself and releases
// it; nothing is kept between calls, so the loader is marked thread-safe.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "module_binding.h"
#include "pixbuf_decode.h"
#include "pixbuf_encode.h"
#include "scratch_file.h"

namespace {

using namespace xwdpixbuf;

// One incremental load: what the caller wants told, and the bytes so far.
struct IncrementalLoad {
  // Kept from beginLoadXwd until stopLoadXwd, the only place where they are called.
  DecodeNotices notices;
  // Grows with each loadIncrementXwd and is decoded, then released, by stopLoadXwd.
  ScratchFile received;
};

// The status becomes GDK_PIXBUF_ERROR_FAILED, not a corrupt image: the file itself has not been
// looked at yet.
Status bindingFailure(const char* reason, Failure* failure) {
  return fail(failure, statusOpenFailed, "the XWD filter module cannot be loaded: %s", reason);
}

// Wraps one decode in its own binding. The finished pixbuf outlives the binding, as its pixels
// belong to gdk-pixbuf and not to the module.
Status decodeBound(const char* path, const DecodeNotices& notices, GdkPixbuf** pixbuf,
                   Failure* failure) {
  ModuleBinding binding;
  // Sized to fit behind the prefix bindingFailure adds: 40 characters and at most 199 of reason
  // stay below the 256 of Failure::text.
  char reason[200];
  if (moduleBindingOpen(&binding, reason, sizeof reason) != statusOk)
    return bindingFailure(reason, failure);
  const Status status = decodeXwdPixbuf(binding.module, path, notices, pixbuf, failure);
  moduleBindingRelease(&binding);
  return status;
}

// What can be read of a stream, into a scratch file the module can open.
Status copyStream(std::FILE* stream, ScratchFile* copy, Failure* failure) {
  if (scratchFileCreate(copy) != statusOk)
    return fail(failure, statusCreateFailed, "no private temporary file for the image: %s",
                std::strerror(errno));
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    if (scratchFileAppend(copy, buffer, got) != statusOk)
      return fail(failure, statusWriteFailed, "the image does not fit the temporary folder: %s",
                  std::strerror(errno));
  }
  if (std::ferror(stream))
    return fail(failure, statusReadFailed, "the image cannot be read");
  return statusOk;
}

Status loadStream(std::FILE* stream, GdkPixbuf** pixbuf, Failure* failure) {
  // Negative for a stream with no descriptor behind it, which then takes the copying path, as a
  // pipe does.
  const int fd = fileno(stream);
  struct stat st;
  // A file on disk is opened again by the module: nothing is copied.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char path[32];
    if (descriptorPath(fd, path, sizeof path) != statusOk)
      return fail(failure, statusOpenFailed, "the file cannot be opened");
    // The module reads through a path of its own, so the stream's current position plays no part.
    return decodeBound(path, DecodeNotices{}, pixbuf, failure);
  }
  ScratchFile copy;
  Status status = copyStream(stream, &copy, failure);
  if (status == statusOk)
    status = decodeBound(copy.path, DecodeNotices{}, pixbuf, failure);
  // Reached after a failed copy too; it must wait until decodeBound is done, since the module
  // opens the copy by path.
  scratchFileRelease(&copy);
  return status;
}

GdkPixbuf* loadXwd(std::FILE* stream, GError** error) {
  Failure failure;
  GdkPixbuf* pixbuf = nullptr;
  // gdk-pixbuf is C code, and a C++ exception must not pass through it: running out of memory
  // becomes a GError instead.
  try {
    if (loadStream(stream, &pixbuf, &failure) == statusOk)
      return pixbuf;
  } catch (const std::bad_alloc&) {
    fail(&failure, statusNoMemory, "out of memory");
  }
  setPixbufError(failure, error);
  return nullptr;
}

gpointer beginLoadXwd(GdkPixbufModuleSizeFunc size, GdkPixbufModulePreparedFunc prepared,
                      GdkPixbufModuleUpdatedFunc updated, gpointer userData, GError** error) {
  Failure failure;
  auto* load = new (std::nothrow) IncrementalLoad{{size, prepared, updated, userData}, {}};
  if (load == nullptr) {
    fail(&failure, statusNoMemory, "out of memory");
  } else if (scratchFileCreate(&load->received) != statusOk) {
    fail(&failure, statusCreateFailed, "no private temporary file for the image: %s",
         std::strerror(errno));
    delete load;
    load = nullptr;
  }
  if (load == nullptr)
    setPixbufError(failure, error);
  return load;
}

gboolean loadIncrementXwd(gpointer context, const guchar* data, guint size, GError** error) {
  auto* load = static_cast<IncrementalLoad*>(context);
  // Only what arrives is kept, on disk: nothing is sized by the header.
  if (scratchFileAppend(&load->received, data, size) == statusOk)
    return TRUE;
  const int why = errno;
  Failure failure;
  fail(&failure, statusWriteFailed, "the image does not fit the temporary folder: %s",
       std::strerror(why));
  setPixbufError(failure, error);
  return FALSE;
}

// Does the real work of an incremental load: the collected bytes are decoded in one go, and the
// size, prepared and updated notices all come from inside this call. The context is gone
// afterwards, whatever the result.
gboolean stopLoadXwd(gpointer context, GError** error) {
  auto* load = static_cast<IncrementalLoad*>(context);
  Failure failure;
  GdkPixbuf* pixbuf = nullptr;
  Status status = statusOk;
  try {
    status = decodeBound(load->received.path, load->notices, &pixbuf, &failure);
  } catch (const std::bad_alloc&) {
    status = fail(&failure, statusNoMemory, "out of memory");
  }
  // Released before the status is tested, so that a failed decode leaves neither the scratch file
  // nor the context behind.
  scratchFileRelease(&load->received);
  delete load;
  if (status != statusOk) {
    setPixbufError(failure, error);
    return FALSE;
  }
  // The caller took its own reference in the prepared notice.
  g_object_unref(pixbuf);
  return TRUE;
}

// Where the saved file's bytes go.
struct SaveSink {
  // Called with one piece of the file at a time; anything but statusOk means the piece was not
  // taken.
  Status (*write)(const uint8_t* data, size_t size, void* context);
  // Handed to write unchanged: the FILE* for writeStdio, the CallbackTarget for writeCallback.
  void* context;
};

// A short count is a failure, even if part of the piece went out.
Status writeStdio(const uint8_t* data, size_t size, void* context) {
  return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size ? statusOk
                                                                              : statusWriteFailed;
}

struct CallbackTarget {
  GdkPixbufSaveFunc save;
  gpointer userData;
  GError** error;  // the callback's own reason, when it gives one
};

Status writeCallback(const uint8_t* data, size_t size, void* context) {
  auto* target = static_cast<CallbackTarget*>(context);
  // The callback gets the caller's own GError slot, so a reason it sets there reaches the caller
  // directly.
  return target->save(reinterpret_cast<const gchar*>(data), size, target->error, target->userData)
             ? statusOk
             : statusWriteFailed;
}

Status saveBound(GdkPixbuf* pixbuf, gchar** keys, const SaveSink& sink, Failure* failure) {
  if (keys != nullptr && keys[0] != nullptr)
    return fail(failure, pixbufStatusBadOption, "the XWD saver takes no options (\"%s\")", keys[0]);
  ModuleBinding binding;
  char reason[200];
  if (moduleBindingOpen(&binding, reason, sizeof reason) != statusOk)
    return bindingFailure(reason, failure);
  ScratchFile file;
  Status status = scratchFileCreate(&file);
  if (status != statusOk)
    fail(failure, status, "no private temporary file for the image: %s", std::strerror(errno));
  if (status == statusOk)
    status = encodePixbufXwd(binding.module, pixbuf, &file, failure);
  moduleBindingRelease(&binding);
  if (status == statusOk) {
    uint8_t buffer[65536];
    errno = 0;
    status = scratchFileCopyOut(file, buffer, sizeof buffer, sink.write, sink.context);
    const int why = errno;
    // The system's reason where it refused; a callback's refusal has its own.
    if (status != statusOk && why != 0)
      fail(failure, status, "the XWD file could not be written: %s", std::strerror(why));
    else if (status != statusOk)
      fail(failure, status, "the XWD file could not be written");
  }
  scratchFileRelease(&file);
  return status;
}

gboolean saveXwd(std::FILE* stream, GdkPixbuf* pixbuf, gchar** keys, gchar** /*values*/,
                 GError** error) {
  Failure failure;
  try {
    if (saveBound(pixbuf, keys, SaveSink{writeStdio, stream}, &failure) == statusOk)
      return TRUE;
  } catch (const std::bad_alloc&) {
    fail(&failure, statusNoMemory, "out of memory");
  }
  setPixbufError(failure, error);
  return FALSE;
}

gboolean saveXwdToCallback(GdkPixbufSaveFunc save, gpointer userData, GdkPixbuf* pixbuf,
                           gchar** keys, gchar** /*values*/, GError** error) {
  Failure failure;
  // Lives on this stack frame, which is enough because the sink is used only during saveBound.
  CallbackTarget target{save, userData, error};
  try {
    if (saveBound(pixbuf, keys, SaveSink{writeCallback, &target}, &failure) == statusOk)
      return TRUE;
  } catch (const std::bad_alloc&) {
    fail(&failure, statusNoMemory, "out of memory");
  }
  // A callback that refused has said why.
  if (error == nullptr || *error == nullptr)
    setPixbufError(failure, error);
  return FALSE;
}

// Agrees with saveBound, which refuses any key it is given.
gboolean saveOptionSupported(const gchar* /*key*/) {
  return FALSE;
}

}  // namespace

// gdk-pixbuf looks this function and fill_info up by name, so both need C linkage and must be
// exported.
extern "C" G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->load = loadXwd;
  module->begin_load = beginLoadXwd;
  module->stop_load = stopLoadXwd;
  module->load_increment = loadIncrementXwd;
  module->save = saveXwd;
  module->save_to_callback = saveXwdToCallback;
  module->is_save_option_supported = saveOptionSupported;
}

// A version 7 file with a 100-byte header starts 00 00 00 64 00 00 00 07: bytes 0, 1 and 4 to 6
// must be 0, bytes 2 and 3 are free, and byte 7 must equal the pattern's last byte. The blanks
// before it are only placeholders.
extern "C" G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  // The first two header fields, big-endian: header_size (below 65536 in any
  // real file, at least 100 or 40) and file_version 7 or 6. A 'z' byte is 0,
  // an 'x' byte anything.
  static GdkPixbufModulePattern signature[] = {
      {const_cast<gchar*>("       \x07"), const_cast<gchar*>("zzxxzzz "), 80},
      {const_cast<gchar*>("       \x06"), const_cast<gchar*>("zzxxzzz "), 80},
      {nullptr, nullptr, 0}};
  // Static, like the signature, because info keeps the pointers after this function returns.
  static gchar* mimeTypes[] = {const_cast<gchar*>("image/x-xwindowdump"), nullptr};
  static gchar* extensions[] = {const_cast<gchar*>("xwd"), nullptr};
  info->name = const_cast<gchar*>("xwd");
  info->signature = signature;
  info->description = const_cast<gchar*>("X Window Dump");
  info->mime_types = mimeTypes;
  info->extensions = extensions;
  info->flags = GDK_PIXBUF_FORMAT_WRITABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("MIT");
}
