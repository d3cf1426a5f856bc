#include "platform/memory_allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {

bool configureMemoryAllocator()
{
#if defined(__GLIBC__)
    // Without a GPU (a virtual or remote desktop, Xvfb) the browser views draw through Mesa's
    // software GL, which takes a block the size of the view (about 3 MB for the chat view) with
    // posix_memalign for every frame it uploads: a few a second while a reply is typed, one a
    // second otherwise. glibc raises its mmap threshold to the size of the first such block
    // when it is freed, so the later ones come from the heap; there glibc 2.36 often does not
    // reuse the freed aligned block for the next one and extends the heap instead, so the
    // heap's free part grew reply after reply while the memory in use stayed flat. A fixed
    // threshold puts every block of 1 MiB or more in a mapping of its own that is returned when
    // the block is freed; smaller allocations use the heap as before. (GLIBC_TUNABLES=
    // glibc.malloc.mmap_threshold=1048576 does the same, but a program cannot set its own
    // environment before the C library reads it.)
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingThreshold)) == 1;
#else
    return false;
#endif
}

} // namespace korvane
