// Fuzz target: file names as bytes (names read from folders can be any
// bytes but NUL). Every input is a name: its text gives back exactly its
// bytes, its text is that of UTF-8 when the bytes are UTF-8, and the name
// shown is plain text without an escaped byte.
#include "platform/filenames.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = platform::fileNameFromBytes(bytes);
    if (platform::fileNameToBytes(name) != bytes)
        __builtin_trap();
    if (!platform::hasEscapedBytes(name) && name.toUtf8() != bytes)
        __builtin_trap();
    for (const QByteArray& encoding : {QByteArray("CP932"), QByteArray("CP1252")})
        if (platform::hasEscapedBytes(platform::displayFileName(name, encoding)))
            __builtin_trap();
    return 0;
}
