// The workbook reader on mutated .xls files, as the program runs it: FreeXL's parse in the reader
// program, then this side's check of its stream. With FUZZ_XLS_IN_PROCESS=1 set, the
// parse runs in the fuzzing process itself, so that the sanitizers see FreeXL's own faults (it
// leaks and reads out of bounds on some inputs within seconds: run that mode with
// -detect_leaks=0, and expect its finds to be FreeXL's, which the reader program contains). The
// raw input is also fed to the stream check as a stream of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/db/EDatabaseError.h"
#include "platform/db/TADOQuery.h"
#include "platform/excel/XlsReader.h"

namespace {

// FreeXL reads files only: one file per fuzzing process, rewritten for every input.
const std::string& inputPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_xls_XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        return pattern;
    }();
    return path;
}

template <class F> void refused(F read)
{
    try {
        read();
    } catch (const EDatabaseError&) {
    }
}

const QString kName = QStringLiteral("fuzz.xls");
const QString kSheet = QStringLiteral("Sheet1");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xls::setReaderProgram(QStringLiteral(VORLIX_XLSREAD));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool inProcess = std::getenv("FUZZ_XLS_IN_PROCESS") != nullptr;
    const std::string& path = inputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (inProcess) {
        QByteArray stream;
        xls::encodeSheet(path.c_str(), "Sheet1", [&](const char* bytes, size_t n) {
            stream.append(bytes, qsizetype(n));
            return true;
        });
        refused([&] { xls::decodeSheet(stream, kName, kSheet); });
    } else {
        refused([&] { xls::readSheet(QString::fromStdString(path), kSheet); });
    }
    refused([&] { xls::decodeSheet(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), kName, kSheet); });
    return 0;
}
