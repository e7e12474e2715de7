/*
 * Opens the module, looks up its entry points and hands over the handle and the pointers together,
 * or leaves an empty record on failure. Closing clears the record, so a second close does nothing.
 */
#include "xwdhost/module_loader.h"

#include <dlfcn.h>

extern "C" Status xwdModuleOpen(const char* path, XwdModule* module) {
  *module = XwdModule{};
  // RTLD_NOW: an unbound host kernel service is an error here, not mid-load.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return statusOpenFailed;
  XwdModule found{handle, reinterpret_cast<FltInfoEntry>(dlsym(handle, "fltInfo")),
                  reinterpret_cast<FltLoadEntry>(dlsym(handle, "fltLoad")),
                  reinterpret_cast<FltSaveEntry>(dlsym(handle, "fltSave")),
                  reinterpret_cast<VraxLoadEntry>(dlsym(handle, "VRAX_Load"))};
  if (!found.info || !found.load || !found.save || !found.vraxLoad) {
    // The caller's record is still empty, so xwdModuleClose could not release this handle later.
    dlclose(handle);
    return statusBadFormat;
  }
  *module = found;
  return statusOk;
}

extern "C" Status xwdModuleClose(XwdModule* module) {
  if (module->handle)
    dlclose(module->handle);
  *module = XwdModule{};
  return statusOk;
}
