/* The XWD filter module's entry points, exported by name (ordinals 1 to 4). */
#ifndef XWDFILTER_XWDFILTER_H
#define XWDFILTER_XWDFILTER_H

#include <stdint.h>

#include "xwdfilter/host_kernel.h"
#include "xwdfilter/host_records.h"
#include "xwdfilter/status.h"

#ifdef __cplusplus
extern "C" {
#endif

Status fltInfo(InfoRequest* request);
/* Further arguments a host may pass are ignored. */
Status fltLoad(LoadRequest* request);
Status fltSave(SaveRequest* request);
intptr_t VRAX_Load(void* a, uintptr_t b, uintptr_t c, uintptr_t d);

/* For hosts that bind the entry points with dlsym. */
typedef Status (*FltInfoEntry)(InfoRequest* request);
typedef Status (*FltLoadEntry)(LoadRequest* request);
typedef Status (*FltSaveEntry)(SaveRequest* request);
typedef intptr_t (*VraxLoadEntry)(void* a, uintptr_t b, uintptr_t c, uintptr_t d);

#ifdef __cplusplus
}
#endif

#endif
