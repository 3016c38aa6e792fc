#pragma once
// The ANSI code page: the one 8-bit encoding that text files without a
// byte-order mark, and DXF files before AC1021, are read in.
#include <QByteArray>
#include <QString>

class QLocale;

namespace platform {

// The ANSI code page number, chosen once: TESSALINE_ANSI_CODEPAGE when set
// (for example 932), else codePageOfLocale() of the system locale.
int ansiCodePage();

// The ANSI code page of a locale's language as Windows chooses it (Japanese
// 932, Simplified Chinese 936, Korean 949, Traditional Chinese 950, Cyrillic
// languages 1251, others 1252). A locale that names no language (C, POSIX,
// C.UTF-8) gives 932, the code page of the program's own Japanese texts.
int codePageOfLocale(const QLocale& locale);

// The iconv name of a Windows code page ("CP932", "CP1252", ...);
// 65001 gives "UTF-8".
QByteArray codePageName(int codePage);

// The iconv name of the ANSI code page.
QByteArray ansiCodePageName();

// Decoding and encoding in a named encoding; bytes that do not decode
// become U+FFFD, characters that do not encode become '?'.
QString decodeBytes(QByteArrayView bytes, const QByteArray& encoding);
QByteArray encodeText(const QString& text, const QByteArray& encoding);

} // namespace platform
