// One proportional face with Japanese coverage for every window, dialog and
// menu of the program, whatever the locale.
#include "app/splashwindow.h"
#include "platform/appearance.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QtTest>

// The design font is applied once to the application before the widgets are made; the tests then
// read QFontInfo, which tells the face really used rather than the one asked for.
class Fonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theFaceIsProportionalAndJapanese();
    void everyWindowAndMenuUsesIt();
};

void Fonts::initTestCase()
{
    platform::applyDesignFont(*qApp);
}

void Fonts::theFaceIsProportionalAndJapanese()
{
    // Tahoma is asked for, but the program's own face must come back; the machine needs one of the
    // two families below installed.
    const QFont font = platform::designFont(QStringLiteral("Tahoma"), 12);
    const QFontInfo info(font);
    QCOMPARE(info.family(), platform::uiFontFamily());
    QVERIFY(QStringList({"Noto Sans CJK JP", "IPAPGothic"}).contains(info.family()));
    QVERIFY(!info.fixedPitch());
    const QFontMetrics metrics(font);
    // In a fixed-pitch face ten i and ten W would be equally wide, so this backs up the flag above
    // by measuring.
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("iiiiiiiiii"))
            < metrics.horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
    // A kanji, a full-width and a half-width katakana, and a Latin letter with a stroke.
    for (const char32_t c : {U'仕', U'ア', U'ｶ', U'Ø'})
        QVERIFY(metrics.inFontUcs4(c));
}

void Fonts::everyWindowAndMenuUsesIt()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    auto form = makeMainWindow();
    SplashWindow splash;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kestrel 1.2"), QStringLiteral("削除しますか？"),
                    QMessageBox::Yes | QMessageBox::No);
    const QList<QWidget*> widgets{form.get(),       ui(*form).statusLine,   ui(*form).topFolderList, ui(*form).addTopFolderButton,
                                  ui(*form).pageLabel,     ui(*form).popupMenu, ui(*form).previewModeMenu, splash.nameLabel,
                                  &box,             box.button(QMessageBox::Yes)};
    for (QWidget* widget : widgets)
        QVERIFY2(QFontInfo(widget->font()).family() == platform::uiFontFamily(),
                 qPrintable(widget->objectName() + u' ' + QFontInfo(widget->font()).family()));
}

QTEST_MAIN(Fonts)
#include "fonts_qtest.moc"
