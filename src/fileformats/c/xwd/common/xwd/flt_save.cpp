#include "export.h"
#include "xwdfilter/xwdfilter.h"

XWD_EXPORT Status fltSave(SaveRequest* /*request*/) { return statusBadFormat; }
