/* The C compilation check, called from the C++ test suite. */
#ifndef XWD_TESTS_INTERFACE_C_H
#define XWD_TESTS_INTERFACE_C_H

#ifdef __cplusplus
extern "C" {
#endif

/* The number of checks that failed; 0 when C sees the interface as documented. */
int xwdCInterfaceFailures(void);

#ifdef __cplusplus
}
#endif

#endif
