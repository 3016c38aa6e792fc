/*
 * Gives the application one dark palette and one font family. applyDesignFont() goes through
 * designFont() to uiFontFamily(), which picks the family once and keeps it for the process. The
 * QApplication must exist before any of this is called, as the font database depends on it.
 */
#include "appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace platform {

void applyDarkStyle(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(43, 43, 43);
    const QColor base(30, 30, 30);
    const QColor text(232, 232, 232);
    const QColor disabled(128, 128, 128);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(86, 156, 214));
    // The bevel shades run from light to dark around the Button grey of 53: 80 and 64 above it,
    // 48, 24 and black below.
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(64, 64, 64));
    p.setColor(QPalette::Mid, QColor(48, 48, 48));
    p.setColor(QPalette::Dark, QColor(24, 24, 24));
    p.setColor(QPalette::Shadow, Qt::black);
    // Setting a role without a group sets it for every group, so the disabled greys have to come
    // after the general colours.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    app.setPalette(p);
}

QString uiFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        // The order is the preference: with IPAPGothic and VL PGothic both installed, IPAPGothic
        // is taken. With none of the four, the system's general font serves.
        for (const char* candidate : {"Noto Sans CJK JP", "IPAPGothic", "IPAexGothic", "VL PGothic"})
            if (installed.contains(QLatin1String(candidate)))
                return QString::fromLatin1(candidate);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont designFont(const QString& face, int pixelSize)
{
    Q_UNUSED(face);  // Windows faces (Tahoma, ...) are not installed here
    QFont font;
    font.setFamilies({uiFontFamily()});
    font.setPixelSize(pixelSize);
    return font;
}

void applyDesignFont(QApplication& app)
{
    // The face name has no effect on the result; the size is what counts here.
    app.setFont(designFont(QStringLiteral("Tahoma"), kMenuPixelSize));
}

} // namespace platform
