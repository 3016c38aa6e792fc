/*
 * Reduces a store to a few lines of text that can be compared instead of the records. digestStore
 * visits the arrays through forEachArray, turns each record into bytes with RecordBytes and feeds
 * them to one SHA-1 per array, then adds a line for the extents and code page. Overload resolution
 * picks the encoding of each field, and the order of fields is part of the result. Numbers go in
 * as they lie in memory, so digests compare only between builds with the same type sizes and byte
 * order.
 */
#pragma once
// A digest of every field of every record of a store, array by array, for
// comparing two reads or preparations of the same drawing: what
// dxf_read_bench --store-digests writes, and what tests compare.
#include "dxf/store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace dxfdigest {

// Every field of the records, as bytes: long doubles by their ten bytes of
// value, texts by their characters and length.
class RecordBytes {
public:
    void add(const QString& v)
    {
        // The length goes first so that neighbouring texts cannot run together: "AB", "C" and "A",
        // "BC" give different bytes.
        add(int64_t(v.size()));
        bytes_.append(reinterpret_cast<const char*>(v.constData()), v.size() * 2);
    }
    // In the x87 format the value fills ten bytes and the rest of the storage is padding with no
    // defined content; hashing that would make equal values differ.
    void add(long double v) { bytes_.append(reinterpret_cast<const char*>(&v), 10); }
    void add(const dxf::TAcadPoint& p)
    {
        add(p.X);
        add(p.Y);
        add(p.Z);
    }
    // The extrusion as the point it holds; the pen style by the 32 bits it
    // once took, so that digests stay comparable across both layouts.
    void add(const dxf::Extrusion& e) { add(e.point()); }
    // Without this overload the enum template below would take the style at its own size.
    void add(dxf::TPenStyle v) { add(int32_t(v)); }
    template <class T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void add(T v)
    {
        // Compares bits, not values: 0.0 and -0.0 differ, and so does the same number once its
        // field changes width.
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <class T>
    void add(const std::vector<T>& v)
    {
        // The count separates neighbouring vectors, so {1, 2}, {} and {1}, {2} do not give the
        // same bytes.
        add(int64_t(v.size()));
        for (const T& x : v)
            add(x);
    }
    // No count is needed here, because N is part of the type and cannot vary between records.
    template <class T, size_t N>
    void add(const std::array<T, N>& v)
    {
        for (const T& x : v)
            add(x);
    }
    // The fold over the comma runs left to right, so the bytes follow the order of the arguments.
    template <class... T>
    void all(const T&... v)
    {
        (add(v), ...);
    }
    // Leaves the buffer empty, ready for the next record.
    QByteArray take() { return std::exchange(bytes_, {}); }

    // In this and the following overloads a field counts only if it is listed: one added to a
    // record but not here can change without changing the digest. Reordering a list changes the
    // digest of every non-empty array of that type.
    void add(const dxf::TLayer& r) { all(r.Name, r.color, r.code70, r.ltype, r.visible); }
    void add(const dxf::TViewTbl& r) { all(r.name, r.center, r.height, r.width, r.code70); }
    void add(const dxf::TAcadLineBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.PenColor, r.color, r.code67, r.st, r.ed, r.code210,
            r.PenStyle, r.layindex, r.code60);
    }
    void add(const dxf::TCircleBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.center, r.code210, r.hankei, r.PenColor, r.PenStyle,
            r.layindex, r.color, r.code67, r.code60);
    }
    void add(const dxf::TArcBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.center, r.code210, r.hankei, r.st, r.ed, r.PenColor,
            r.PenStyle, r.layindex, r.color, r.code67, r.code60);
    }
    void add(const dxf::TInsertBlk& r)
    {
        all(r.name, r.layer, r.ltype, r.base, r.scale, r.color, r.rotate, r.code66, r.PenColor,
            r.PenStyle, r.code67, r.code210, r.layindex, r.dimBlkName, r.code60);
    }
    void add(const dxf::TLwpVer& r) { all(r.code10, r.code42, r.ihand); }
    void add(const dxf::TLwpBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.code38, r.code210, r.ihand, r.PenColor, r.PenStyle,
            r.layindex, r.color, r.code67, r.code70, r.code71, r.code72, r.code73, r.code74,
            r.code60);
    }
    void add(const dxf::TTextBlk& r)
    {
        all(r.bname, r.layer, r.str, r.PenColor, r.color, r.code72, r.pt10, r.pt11, r.code210,
            r.code40, r.code41, r.code44, r.code50, r.layindex, r.code73, r.code70, r.code71,
            r.code67, r.code60, r.mtflag, r.atflag);
    }
    void add(const dxf::TFaceBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.color, r.pt, r.PenColor, r.PenStyle, r.code67, r.code70,
            r.count, r.layindex, r.code60);
    }
    void add(const dxf::TEllipseBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.color, r.center, r.endpoint, r.henpei, r.kaisi, r.owari,
            r.code210, r.layindex, r.code60);
    }
    void add(const dxf::TSolidBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.color, r.p1, r.p2, r.p3, r.p4, r.code60);
    }
    void add(const dxf::TLeaderBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.color, r.code41, r.code76, r.p1, r.p2, r.p3, r.code60);
    }
    void add(const dxf::TDimensionBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.color, r.dimblkName, r.p0, r.p1, r.p2, r.p3, r.p4, r.p5,
            r.P6, r.dimtype, r.code40, r.code50, r.code51, r.code210, r.code60);
    }
    void add(const dxf::TSplineBlk& r)
    {
        all(r.bname, r.layer, r.ltype, r.ihand, r.color, r.code70, r.code71, r.code72, r.code73,
            r.code74, r.code210, r.PenColor, r.PenStyle, r.layindex, r.code10Ary, r.code40Ary,
            r.code41Ary, r.code60);
    }
    void add(const dxf::TBlockBlk& r)
    {
        all(r.name, r.layer, r.ltype, r.base, r.layindex, r.InsertAry, r.code60);
    }

private:
    QByteArray bytes_;
};

// One line per array: drawing, stage, array, count, digest of its records.
inline void digestStore(QTextStream& out, const QString& name, const char* stage, dxf::DxfStore& s)
{
    s.forEachArray([&](const char* array, const auto& records) {
        // The hash takes one record at a time, so memory holds the bytes of a single record rather
        // than of the whole array. An empty array still gets its line, with count 0 and the digest
        // of no data.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        RecordBytes bytes;
        for (const auto& r : records) {
            bytes.add(r);
            hash.addData(bytes.take());
        }
        out << name << '\t' << stage << '\t' << array << '\t' << records.size() << '\t'
            << hash.result().toHex() << '\n';
    });
    // These values lie outside the arrays, so they get a line of their own with a fixed count of
    // 1.
    RecordBytes extents;
    extents.all(s.ExtMin, s.ExtMax, s.DwgCodePage);
    out << name << '\t' << stage << "\textents\t1\t"
        << QCryptographicHash::hash(extents.take(), QCryptographicHash::Sha1).toHex() << '\n';
}

// The lines digestStore() writes, as one text.
inline QString storeDigest(dxf::DxfStore& s)
{
    QString text;
    QTextStream out(&text);
    // Name and stage are constant, so two results differ only where the stores do.
    digestStore(out, QStringLiteral("store"), "read", s);
    // Brings anything the stream still holds into text before it is returned.
    out.flush();
    return text;
}

} // namespace dxfdigest
