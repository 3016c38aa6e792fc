#pragma once
// Helpers of the reader tests: DXF text from group pairs, read into a store.
#include "dxf/reader.h"

#include <QStringList>

#include <initializer_list>
#include <string>

namespace dxftest {

// "code\nvalue\n" for every pair, with the given line end.
inline std::string pairs(std::initializer_list<std::pair<int, const char*>> list,
                         const char* eol = "\n")
{
    std::string out;
    for (const auto& [code, value] : list) {
        out += std::to_string(code);
        out += eol;
        out += value;
        out += eol;
    }
    return out;
}


// Reads DXF text into s as UTF-8; returns the result text.
inline QString readDxf(dxf::DxfStore& s, const std::string& text,
                       const QByteArray& encoding = "UTF-8")
{
    QString result, version;
    dxf::ReadDxfBytes(s, text, QStringLiteral("t.dxf"), nullptr, result, encoding, version);
    return result;
}

} // namespace dxftest
