#pragma once
// One fuzz input through the DXF probes and the reader, with the invariants of
// a read drawing checked. Shared by the fuzz target and the regression test
// that replays the inputs the fuzzer once found.
#include "dxf/linescanner.h"
#include "dxf/probes.h"
#include "dxf/reader.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace dxffuzz {

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

inline std::vector<std::string> allLines(dxf::LineScanner& scanner)
{
    std::vector<std::string> lines;
    std::string_view line;
    while (scanner.next(line))
        lines.emplace_back(line);
    return lines;
}

inline void checkStore(const dxf::DxfStore& s, const QString& result)
{
    check(!s.Layers.empty());
    for (const dxf::TTextBlk& t : s.BlockTexts)
        check(!t.str.isEmpty());
    for (const dxf::TTextBlk& t : s.DrawTexts)
        check(!t.str.isEmpty());
    for (const dxf::TLwpVer& v : s.DrawLwVerts)
        check(v.ihand >= 0 && size_t(v.ihand) < s.DrawLwPolys.size());
    for (const dxf::TLwpVer& v : s.BlockLwVerts)
        check(v.ihand >= 0 && size_t(v.ihand) < s.BlockLwPolys.size());
    for (size_t i = 0; i < s.DrawLwPolys.size(); ++i)
        check(size_t(s.DrawLwPolys[i].ihand) == i);
    check(result.isEmpty() || result.contains(u'/'));
}

// Reads data as the loading sequence does (from a file, with the probes),
// then again from memory, and checks that both agree.
inline void exercise(const uint8_t* data, size_t size, const QString& path)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(bytes.data(), qint64(bytes.size()));
    }

    // Lines read in tiny blocks are the lines read from memory.
    dxf::LineScanner fromFile(3);
    check(fromFile.open(path));
    dxf::LineScanner fromMemory;
    fromMemory.openMemory(bytes);
    check(allLines(fromFile) == allLines(fromMemory));

    QString signature, version;
    check(dxf::ReadFileSignature(path, signature));
    check(dxf::ReadDxfVersion(path, version));
    const QByteArray encoding = size % 2 ? QByteArray("CP932") : dxf::EncodingForVersion(version);

    dxf::DxfStore fileStore;
    QString fileResult, fileVersion;
    dxf::ReadDxf(fileStore, path, nullptr, nullptr, fileResult, encoding, fileVersion);
    checkStore(fileStore, fileResult);

    dxf::DxfStore memoryStore;
    QString memoryResult, memoryVersion;
    dxf::ReadDxfBytes(memoryStore, bytes, QStringLiteral("fuzz.dxf"), nullptr, memoryResult,
                      encoding, memoryVersion);
    check(memoryResult == fileResult && memoryVersion == fileVersion);
    check(memoryStore.DrawLines.size() == fileStore.DrawLines.size());
    check(memoryStore.DrawTexts.size() == fileStore.DrawTexts.size());
}

} // namespace dxffuzz
