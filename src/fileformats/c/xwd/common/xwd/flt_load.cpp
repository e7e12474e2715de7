#include "export.h"
#include "xwdfilter/xwdfilter.h"

XWD_EXPORT Status fltLoad(LoadRequest* /*request*/) { return statusBadFormat; }
