// What the file and memory services ask of an open load scope. They test the
// thread's scope pointer first, so with no scope open they cost one load.
#pragma once

#include <cstdint>

#include "xwdfilter/host_kernel.h"
#include "xwdhost/load_scope.h"

namespace xwdhost {

// The scope open on this thread, or null.
extern constinit thread_local XwdHostLoadScope* currentLoadScope
    __attribute__((visibility("hidden")));

// True when name is the scope's name pointer: *view is then a new view onto
// the scope's file, or XWD_NO_FILE when none could be made.
bool scopeOpenView(XwdHostLoadScope* scope, const char* name, FileHandle* view);
// False when the record could not be kept; the caller then gives no block.
// Blocks go by address, never read.
bool scopeRecordBlock(XwdHostLoadScope* scope, uintptr_t start, uint64_t bytes);
void scopeForgetBlock(XwdHostLoadScope* scope, uintptr_t start);

}  // namespace xwdhost
