/* Status and format codes shared by the XWD filter module and its hosts. */
#ifndef XWDFILTER_STATUS_H
#define XWDFILTER_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 is success; failures are negative. Callback results travel through unchanged,
   so a host may also see 0 or any value its own callbacks return. */
typedef int32_t Status;

enum StatusCode {
  statusOk = 1,
  statusNoMemory = -1,
  statusWriteFailed = -5,
  statusReadFailed = -7,
  statusNoFileName = -8,
  statusBadFormat = -9,
  statusOpenFailed = -10,
  statusNullArgument = -13,
  statusCreateFailed = -14,
  statusFormatUnsupported = -16,
  statusBadBitsPerPixel = -27
};

/* The host's numbers for XWD files. */
enum FormatCode {
  formatX10DumpAlt = 113, /* accepted by fltSave, writes version 6; never reported */
  formatX10Dump = 132,    /* version 6 (X10) */
  formatX11Dump = 133     /* version 7 (X11) */
};

#ifdef __cplusplus
}
#endif

#endif
