#pragma once
// Helpers of the reader tests: DXF text from group pairs, and a dialog
// service that records the boxes instead of showing them.
#include "dxf/reader.h"
#include "platform/dialogs.h"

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

class RecordingDialogs : public platform::DialogService {
public:
    RecordingDialogs() { platform::setDialogs(this); }
    ~RecordingDialogs() override { platform::setDialogs(nullptr); }

    void information(QWidget*, const QString& title, const QString& text) override
    {
        boxes << title + u'|' + text;
    }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        boxes << title + u'|' + text;
        return false;
    }
    void error(QWidget*, const QString& title, const QString& text) override
    {
        boxes << title + u'|' + text;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }

    QStringList boxes;
};

// Reads DXF text into s as UTF-8; returns the result text.
inline QString readDxf(dxf::DxfStore& s, const std::string& text,
                       const QByteArray& encoding = "UTF-8")
{
    QString result, version;
    dxf::ReadDxfBytes(s, text, QStringLiteral("t.dxf"), nullptr, result, encoding, version);
    return result;
}

} // namespace dxftest
