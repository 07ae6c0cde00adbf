// libFuzzer target of the JSON form and the CSV import (sheet/core).
// The first byte picks the reader; whatever is accepted must be valid and
// survive the binary form.
#include "SheetDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    zksheet::DocumentResult r = (data[0] & 1)
                                    ? zksheet::documentFromCsv(bytes, QStringLiteral("fuzz"))
                                    : zksheet::documentFromJson(bytes);
    if (!r.ok()) {
        if (r.error.isEmpty())
            std::abort();
        return 0;
    }
    if (!zksheet::validateDocument(*r).isEmpty())
        std::abort();
    zksheet::DocumentResult b = zksheet::readDocument(zksheet::writeDocument(*r));
    if (!b.ok() || !(*b == *r)) {
        std::fprintf(stderr, "binary form: %s\n", qPrintable(b.error));
        std::abort();
    }
    return 0;
}
