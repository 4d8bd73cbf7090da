// The reader of Vorlix.ini on any bytes.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString refusal;
    const Settings s = parseSettings(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &refusal);
    // A value never reaches past its own line; a refused text sets nothing.
    const Settings defaults;
    for (const QString* value : {&s.myDBPass, &s.myHomeHost, &s.myGatewayHost, &s.mySignSuffix})
        if (value->contains(QLatin1Char('\n'))) __builtin_trap();
    if (!refusal.isEmpty() && (s.myDBPass != defaults.myDBPass || s.myHomeHost != defaults.myHomeHost))
        __builtin_trap();
    return 0;
}
