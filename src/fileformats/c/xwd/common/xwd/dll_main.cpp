// The platform's load-time entry: nothing to set up, for any reason code.
#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return 1;
}
#endif
