#pragma once
// Decoding of the coded content of DXF texts: \U+XXXX escapes (once, when a
// file has been read), %% control codes (each time a text is drawn) and MTEXT
// formatting (while an MTEXT is drawn).
#include "dxf/store.h"

#include <QStringList>

namespace dxf {

// Replaces every \U+XXXX escape in str of every record by its UTF-16 code
// unit; an escape whose digits are not hexadecimal becomes code 0.
void DecodeUnicodeEscapes(std::vector<TTextBlk>& texts);

// The text with %%C/%%c (diameter), %%D/%%d (degree), %%P/%%p (plus-minus)
// and %%% replaced; other %% codes stay.
QString DecodePercentCodes(const QString& text);

// One MTEXT line without its formatting codes and braces.
QString StripMTextFormat(const QString& line);

// Splits an MTEXT string into lines at ^J, \P and \p; fills lines and
// returns their number.
int SplitMTextLines(const QString& text, QStringList& lines);

// The text without leading and trailing blanks and control characters
// (everything up to U+0020).
QString TrimControl(const QString& text);

} // namespace dxf
