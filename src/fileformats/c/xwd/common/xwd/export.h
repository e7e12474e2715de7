// The four entry points are the module's only visible symbols.
#pragma once

#define XWD_EXPORT extern "C" __attribute__((visibility("default")))
