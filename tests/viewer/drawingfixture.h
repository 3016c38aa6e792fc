#pragma once
// Small DXF drawings for the viewer tests, written from a few calls: layers
// with their colours, then lines, circles, arcs and texts.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace viewertest {

class Drawing {
public:
    // A layer with an ACI colour (negative: switched off in the file).
    Drawing& layer(const char* name, int color)
    {
        m_layers += pair(0, "LAYER") + pair(2, name) + pair(70, "0") + pair(62, color)
            + pair(6, "CONTINUOUS");
        return *this;
    }
    Drawing& line(const char* layer, double x1, double y1, double x2, double y2, int color = 256)
    {
        m_entities += pair(0, "LINE") + pair(8, layer) + pair(62, color) + point(10, x1, y1)
            + point(11, x2, y2);
        return *this;
    }
    Drawing& circle(const char* layer, double x, double y, double r, int color = 256)
    {
        m_entities += pair(0, "CIRCLE") + pair(8, layer) + pair(62, color) + point(10, x, y)
            + pair(40, r);
        return *this;
    }
    Drawing& arc(const char* layer, double x, double y, double r, double start, double end)
    {
        m_entities += pair(0, "ARC") + pair(8, layer) + point(10, x, y) + pair(40, r)
            + pair(50, start) + pair(51, end);
        return *this;
    }
    // A TEXT at pt10; with h72 or v73 not 0 it is aligned by pt11.
    Drawing& text(const char* layer, const char* str, double height, double x10, double y10,
                  int h72 = 0, int v73 = 0, double x11 = 0, double y11 = 0)
    {
        m_entities += pair(0, "TEXT") + pair(8, layer) + point(10, x10, y10) + pair(40, height)
            + pair(1, str) + pair(72, h72) + point(11, x11, y11) + pair(73, v73);
        return *this;
    }

    std::string bytes() const
    {
        return pair(0, "SECTION") + pair(2, "HEADER") + pair(9, "$ACADVER") + pair(1, "AC1015")
            + pair(0, "ENDSEC") + pair(0, "SECTION") + pair(2, "TABLES") + pair(0, "TABLE")
            + pair(2, "LAYER") + m_layers + pair(0, "ENDTAB") + pair(0, "ENDSEC")
            + pair(0, "SECTION") + pair(2, "ENTITIES") + m_entities + pair(0, "ENDSEC")
            + pair(0, "EOF");
    }

    // Writes the drawing into dir under name; returns its path.
    QString write(const QTemporaryDir& dir, const QString& name) const
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        const std::string text = bytes();
        file.write(text.data(), qint64(text.size()));
        return file.fileName();
    }

private:
    static std::string pair(int code, const std::string& value)
    {
        return std::to_string(code) + "\n" + value + "\n";
    }
    static std::string pair(int code, int value) { return pair(code, std::to_string(value)); }
    static std::string pair(int code, double value)
    {
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.9f", value);
        return pair(code, std::string(digits));
    }
    static std::string point(int code, double x, double y)
    {
        return pair(code, x) + pair(code + 10, y) + pair(code + 20, 0.0);
    }

    std::string m_layers = pair(0, "LAYER") + pair(2, "0") + pair(70, "0") + pair(62, 7)
        + pair(6, "CONTINUOUS");
    std::string m_entities;
};

} // namespace viewertest
