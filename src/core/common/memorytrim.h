#pragma once

namespace zelu
{

// Hands the heap's freed pages back to the system. The C library keeps memory freed in bulk (the
// pages of a master-data pull, the read of the whole catalogue that builds the search index) for
// reuse, so without this the terminal stays as large as its largest moment. Costs a few
// milliseconds; called after such bulk work, never per event.
void releaseFreedMemory();

} // namespace zelu
