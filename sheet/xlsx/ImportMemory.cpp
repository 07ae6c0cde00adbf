#include "ImportMemory.h"

#include <algorithm>
#include <limits>

namespace zksheet::xlsx {

int64_t ImportMemory::limitFor(int64_t workbookBytes)
{
    constexpr int64_t Floor = int64_t(512) << 20;
    const int64_t bytes = std::max<int64_t>(workbookBytes, 0);
    if (bytes > std::numeric_limits<int64_t>::max() / 32)
        return std::numeric_limits<int64_t>::max();
    return std::max(Floor, 32 * bytes);
}

bool ImportMemory::charge(int64_t bytes)
{
    if (bytes > limit_ - used_)
        return false;
    used_ += bytes;
    return true;
}

QString ImportMemory::error() const
{
    return QStringLiteral("the workbook would take more than %1 MB of memory to import (32 times "
                          "its size, at least 512 MB)")
        .arg(limit_ >> 20);
}

int64_t ImportMemory::textBytes(const QString& text)
{
    // The shared block: its header, the UTF-16 units and their terminator,
    // rounded as the allocator rounds, with the allocator's own word.
    if (text.isEmpty())
        return 0;
    const int64_t block = 24 + 2 * (int64_t(text.size()) + 1);
    return (block + 15) / 16 * 16 + 8;
}

} // namespace zksheet::xlsx
