/* A load scope ties one load by the module to the file the host already opened
   and described. Without it the module opens the file again by name and reads
   its header a second time; if the path was renamed over or rewritten in
   between, the module's rows no longer match what the host read, and a host
   that trusts its own row length reads past the module's row buffer.

   While a scope is open on a thread, the module's hkOpen of the very name
   pointer the host put in its load request reads the host's open file with the
   host's copy of its first bytes, and every block hkAlloc gives is recorded so
   that a RowCallback can ask how many bytes a delivered row really has. The
   per-thread pointer to the open scope is the library's only state beyond the
   objects its callers hold. docs/host-kernel.md gives every case. */
#ifndef XWDHOST_LOAD_SCOPE_H
#define XWDHOST_LOAD_SCOPE_H

#include <stdint.h>

#include "xwdfilter/xwdfilter.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct XwdHostLoadScope XwdHostLoadScope;

/* Opens a scope on the calling thread for one load from `file`, a handle the
   host opened for reading. While it is open, on this thread only:
   - hkOpen(name, mode 0 read, ...) called with the very pointer `name` (compared
     as an address, never as a string) returns a new handle onto the same open
     file as `file` (a dup of its descriptor, so a rename or unlink of the path
     changes nothing; its own position; closing it leaves `file` open), whose
     first prefixBytes bytes read as the copy of `prefix` taken here, whatever
     the file holds there now; bytes past them are read from the file. Such a
     handle is read only: hkWrite on it moves nothing;
   - every block hkAlloc gives on this thread is recorded until its hkFree.
   `file` may be closed while the scope is open: the scope holds its own
   descriptor. One scope at a time per thread: a second Begin on the same
   thread gives statusBadFormat, as does a `file` that cannot be positioned
   (a pipe). statusNullArgument for no file, name or out-pointer, or a null
   prefix with prefixBytes above 0; statusNoMemory (also when no descriptor is
   left). *scope is null on every failure. */
Status xwdHostLoadScopeBegin(FileHandle file, const char* name, const uint8_t* prefix,
                             uint64_t prefixBytes, XwdHostLoadScope** scope);

/* Closes the scope (its thread's binding and records); harmless on null.
   Handles opened through it stay valid until closed. Only the thread that
   began a scope may end it: on any other thread statusBadFormat, and the
   scope stays open. */
Status xwdHostLoadScopeEnd(XwdHostLoadScope* scope);

/* *bytes: how many bytes lie from `pointer` to the end of the live block,
   allocated on this thread inside the scope, that holds it; 0 when none holds
   it (a freed block, one from before the scope or from another thread, a
   block of 0 bytes, a scope asked from a thread not its own).
   statusNullArgument for no scope or no `bytes`. */
Status xwdHostLoadScopeRoom(const XwdHostLoadScope* scope, const void* pointer, uint64_t* bytes);

/* What identifies an open file's contents: compared before and after a load to tell
   that the file changed while it was read. A rewrite of the same length within
   the file system's timestamp granularity can leave it unchanged. */
typedef struct XwdHostFileIdentity {
  uint64_t device;
  uint64_t inode;
  uint64_t size;
  int64_t modifiedSeconds;
  int64_t modifiedNanoseconds;
  int64_t changedSeconds;
  int64_t changedNanoseconds;
} XwdHostFileIdentity;

/* fstat of the handle's descriptor; statusNullArgument (no file or no record),
   statusReadFailed (the record is cleared on every failure). */
Status xwdHostFileIdentify(FileHandle file, XwdHostFileIdentity* identity);

#ifdef __cplusplus
}
#endif

#endif
