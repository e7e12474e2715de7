// The filter module as the loader reaches it. gdk-pixbuf opens the loader
// with RTLD_LOCAL, which leaves the reference host kernel it links out of the
// global scope the module's hk* imports are bound in; a binding first makes
// that kernel global, then opens the module. Each request takes its own
// binding and releases it: the loader keeps nothing between calls, and the
// module stays mapped once opened, so later bindings only take a reference.
#pragma once

#include <cstddef>

#include "xwdhost/module_loader.h"

namespace xwdpixbuf {

struct ModuleBinding {
  void* host = nullptr;  // a reference to the host kernel, made global
  XwdModule module{};
};

// The module file: XWD_PIXBUF_MODULE when set and not empty, else the one
// beside the loader in its tree (build or installed), else the installed
// library folder's. statusOpenFailed when none can be named.
Status findModulePath(char* path, size_t size);

// statusOpenFailed with the reason in `reason` (for a message) when the host
// kernel or the module cannot be loaded.
Status moduleBindingOpen(ModuleBinding* binding, char* reason, size_t size);
Status moduleBindingRelease(ModuleBinding* binding);

}  // namespace xwdpixbuf
