/* A driver library for the binding test: it loads, but lacks the operation the
 * program calls first (OpenDrvr). */
#include <stdint.h>

__attribute__((visibility("default"))) int32_t KorvaneX7Drvr_GetSampleDepth(void) { return 3000; }
