// The program's side of a workbook read over any bytes as the reader program's output: a reader
// that FreeXL broke may send anything. The stream check and the sheet it builds are ours, so any
// crash, hang or allocation out of proportion to the input is a find. Run with -malloc_limit_mb=32
// beside -max_len=1048576: no sheet of 1 MB of stream needs a block of 32 MB.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/db/EDatabaseError.h"
#include "platform/db/TADOQuery.h"
#include "platform/excel/XlsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<TResultSet> sheet;
    try {
        sheet = xls::decodeSheet(stream, QStringLiteral("fuzz.xls"), QStringLiteral("Sheet1"));
    } catch (const EDatabaseError& e) {
        if (e.message().isEmpty()) std::abort();
        return 0;
    }
    // Everything the import may read of the sheet; every cell's text came from the stream.
    qint64 bytes = 0;
    for (const QString& name : sheet->names())
        (void)name.size();
    for (int r = 0; r < sheet->rowCount(); ++r) {
        for (int c = 0; c < sheet->columnCount(); ++c) {
            if (sheet->isNull(r, c)) continue;
            bytes += sheet->bytes(r, c).size();
            (void)sheet->text(r, c);
        }
    }
    if (bytes > qint64(size) || sheet->memoryBytes() > 8 * qint64(size) + 64 * 1024) {
        std::fprintf(stderr, "sheet of %lld bytes, %lld held, from a stream of %zu\n", (long long)bytes,
                     (long long)sheet->memoryBytes(), size);
        std::abort();
    }
    return 0;
}
