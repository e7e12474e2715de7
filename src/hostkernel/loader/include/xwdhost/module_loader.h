/* Loading the XWD filter module as any host does: dlopen, then its four
   entry points by name. */
#ifndef XWDHOST_MODULE_LOADER_H
#define XWDHOST_MODULE_LOADER_H

#include "xwdfilter/xwdfilter.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct XwdModule {
  void* handle;
  FltInfoEntry info;
  FltLoadEntry load;
  FltSaveEntry save;
  VraxLoadEntry vraxLoad;
} XwdModule;

/* statusOpenFailed when the library cannot be loaded (its host kernel
   services must already be bound in the process), statusBadFormat when an
   entry point is missing. */
Status xwdModuleOpen(const char* path, XwdModule* module);
Status xwdModuleClose(XwdModule* module);

#ifdef __cplusplus
}
#endif

#endif
