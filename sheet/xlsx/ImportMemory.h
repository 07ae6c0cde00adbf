// What one workbook import holds in memory, counted as it is spent: shared
// strings, cells and merged ranges, with the arrays that hold them. A few
// hundred kilobytes of archive can inflate to millions of tiny strings whose
// bookkeeping dwarfs their text, so the count is of what they take in memory
// (each string's and cell's own size, not only its bytes), and the import is
// refused as soon as the count passes its limit.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace zksheet::xlsx {

class ImportMemory
{
public:
    // max(512 MB, 32 × the workbook's size).
    static int64_t limitFor(int64_t workbookBytes);

    explicit ImportMemory(int64_t limit) : limit_(limit) {}

    // False, counting nothing, when bytes more would pass the limit.
    bool charge(int64_t bytes);
    void release(int64_t bytes) { used_ -= bytes; }
    int64_t used() const { return used_; }
    int64_t limit() const { return limit_; }
    // The refusal, naming the limit.
    QString error() const;

    // What a string of this text holds beyond its own object.
    static int64_t textBytes(const QString& text);

    // Room for one more element of v, the larger array counted while both it
    // and the one it replaces are held; false when that would pass the limit.
    template <class T> bool makeRoom(std::vector<T>& v)
    {
        if (v.size() < v.capacity())
            return true;
        const std::size_t old = v.capacity();
        const std::size_t next = old < 16 ? 16 : old * 2;
        if (!charge(int64_t(next * sizeof(T))))
            return false;
        v.reserve(next);
        release(int64_t(old * sizeof(T)));
        return true;
    }

private:
    int64_t limit_;
    int64_t used_ = 0;
};

} // namespace zksheet::xlsx
