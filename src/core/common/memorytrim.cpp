/*
 * Trims the heap through glibc's malloc_trim; with any other C library the call does nothing.
 */
#include "memorytrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelu
{

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace zelu
