#include <sys/stat.h>

#include <cstring>

#include "host_open_file.h"
#include "xwdhost/load_scope.h"

extern "C" Status xwdHostFileIdentify(FileHandle file, XwdHostFileIdentity* identity) {
  if (identity == nullptr)
    return statusNullArgument;
  std::memset(identity, 0, sizeof *identity);
  const xwdhost::OpenFile* f = xwdhost::openFile(file);
  if (f == nullptr)
    return statusNullArgument;
  struct stat st;
  if (fstat(f->fd, &st) != 0)
    return statusReadFailed;
  identity->device = st.st_dev;
  identity->inode = st.st_ino;
  identity->size = static_cast<uint64_t>(st.st_size);
  identity->modifiedSeconds = st.st_mtim.tv_sec;
  identity->modifiedNanoseconds = st.st_mtim.tv_nsec;
  identity->changedSeconds = st.st_ctim.tv_sec;
  identity->changedNanoseconds = st.st_ctim.tv_nsec;
  return statusOk;
}
