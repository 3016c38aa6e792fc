#pragma once
// Small DXF drawings that once cost time or memory out of proportion to their
// size, as DXF text in memory: entities on as many distinct layers, one MTEXT
// of many distinct Unicode escapes, and INSERTs that multiply through one
// level of nesting. Header-only, so that the tests can write the same files.
#include "pairwriter.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdio>
#include <string>
#include <string_view>

namespace benchgen {

namespace detail {

inline void header(PairWriter& w)
{
    w.text(0, "SECTION");
    w.text(2, "HEADER");
    w.text(9, "$ACADVER");
    w.text(1, "AC1015");
    w.text(0, "ENDSEC");
}

inline void blockHeader(PairWriter& w, std::string_view name)
{
    w.text(0, "BLOCK");
    w.text(8, "0");
    w.text(2, name);
    w.integer(70, 0);
    w.point(10, 0, 0);
}

inline void endOfFile(PairWriter& w)
{
    w.text(0, "EOF");
}

template <class Body>
QByteArray drawing(Body body)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PairWriter w(buffer, false);
    header(w);
    body(w);
    endOfFile(w);
    w.finish();
    return buffer.data();
}

} // namespace detail

// lines LINEs, each on a layer of its own ("L0", "L1", ...) that no table
// lists.
inline QByteArray linesOnDistinctLayers(int lines)
{
    return detail::drawing([&](PairWriter& w) {
        w.text(0, "SECTION");
        w.text(2, "ENTITIES");
        for (int i = 0; i < lines; ++i) {
            w.text(0, "LINE");
            std::string layer = "L";
            layer += std::to_string(i);
            w.text(8, layer);
            w.point(10, i, 0);
            w.point(11, i, 1);
        }
        w.text(0, "ENDSEC");
    });
}

// One MTEXT of escapes \U+XXXX for escapes distinct code units from U+4E00,
// the text in pieces of 250 bytes as files carry it.
inline QByteArray mtextOfEscapes(int escapes)
{
    std::string text;
    char token[8];
    for (int i = 0; i < escapes; ++i) {
        std::snprintf(token, sizeof token, "\\U+%04X", 0x4E00 + i % 0x5000);
        text += token;
    }
    return detail::drawing([&](PairWriter& w) {
        w.text(0, "SECTION");
        w.text(2, "ENTITIES");
        w.text(0, "MTEXT");
        w.text(8, "0");
        w.point(10, 0, 0);
        w.number(40, 1.0);
        std::size_t at = 0;
        for (; text.size() - at > 250; at += 250)
            w.text(3, std::string_view(text).substr(at, 250));
        w.text(1, std::string_view(text).substr(at));
        w.text(0, "ENDSEC");
    });
}

// outer INSERTs of block OUTER, which holds inner INSERTs of block INNER, a
// block of lines LINEs: outer x inner x lines lines once expanded.
inline QByteArray multiplyingInserts(int outer, int inner, int lines)
{
    return detail::drawing([&](PairWriter& w) {
        w.text(0, "SECTION");
        w.text(2, "BLOCKS");
        detail::blockHeader(w, "INNER");
        for (int i = 0; i < lines; ++i) {
            w.text(0, "LINE");
            w.text(8, "0");
            w.point(10, i, 0);
            w.point(11, i, 1);
        }
        w.text(0, "ENDBLK");
        detail::blockHeader(w, "OUTER");
        for (int i = 0; i < inner; ++i) {
            w.text(0, "INSERT");
            w.text(8, "0");
            w.text(2, "INNER");
            w.point(10, 2 * i, 0);
        }
        w.text(0, "ENDBLK");
        w.text(0, "ENDSEC");
        w.text(0, "SECTION");
        w.text(2, "ENTITIES");
        for (int i = 0; i < outer; ++i) {
            w.text(0, "INSERT");
            w.text(8, "0");
            w.text(2, "OUTER");
            w.point(10, 0, 3 * i);
        }
        w.text(0, "ENDSEC");
    });
}

} // namespace benchgen
