// Large working buffers of a sort run. Touching fresh memory a 4 KiB page at a time costs more
// than copying the text into it; on Linux such buffers ask for 2 MiB pages instead.
#pragma once

#include <cstddef>

// Advises that [start, start + length) be backed by huge pages where the system offers them;
// only whole aligned huge pages inside the range are affected, and nothing is reported. To help,
// it must come before the memory is first touched.
void adviseHugePages(void *start, std::size_t length) noexcept;
