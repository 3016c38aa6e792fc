// Texts from outside (file and drawing names) shown by the platform's
// widgets: message boxes and the status line show them as text, markup
// included, never as rich text.
#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

const QString kMarkupName = QStringLiteral("<h1>big\"tag.dwg");

// What a message box showed, seen while it was open.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    int labelHeight = 0;
    int lineSpacing = 0;
};

// Runs show (which opens a message box and returns when it closes) while a
// timer looks at the box and presses the button answer.
SeenBox watchMessageBox(QMessageBox::StandardButton answer, const std::function<void()>& show)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        seen.seen = label != nullptr;
        seen.title = box->windowTitle();
        if (label) {
            seen.text = label->text();
            seen.format = label->textFormat();
            seen.labelHeight = label->sizeHint().height();
            seen.lineSpacing = label->fontMetrics().lineSpacing();
        }
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->reject();
    });
    poll.start();
    show();
    return seen;
}

} // namespace

class PlainText : public QObject {
    Q_OBJECT
private slots:
    void messageBoxesShowMarkupAsText_data();
    void messageBoxesShowMarkupAsText();
    void statusLineShowsMarkupAsText();
    void windowTitlesShowTheirPlaceholderAsText();
};

void PlainText::messageBoxesShowMarkupAsText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("information") << "information" << int(QMessageBox::Ok) << true;
    QTest::newRow("error") << "error" << int(QMessageBox::Ok) << true;
    QTest::newRow("question answered Yes") << "question" << int(QMessageBox::Yes) << true;
    QTest::newRow("question answered No") << "question" << int(QMessageBox::No) << false;
}

void PlainText::messageBoxesShowMarkupAsText()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(bool, expected);
    platform::setDialogs(nullptr);  // the Qt service itself
    const QString title = QStringLiteral("Kestrel <b>1.2</b>");
    const QString text = QStringLiteral("ファイル /tmp/%1 を開けません。").arg(kMarkupName);
    bool answered = true;
    const SeenBox seen = watchMessageBox(QMessageBox::StandardButton(answer), [&] {
        platform::DialogService& service = platform::dialogs();
        if (kind == u"information")
            service.information(nullptr, title, text);
        else if (kind == u"error")
            service.error(nullptr, title, text);
        else
            answered = service.question(nullptr, title, text);
    });
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.format, Qt::PlainText);
    // One line of the box's own font: no heading.
    QVERIFY2(seen.labelHeight < 2 * seen.lineSpacing,
             qPrintable(QStringLiteral("%1 px for a line of %2").arg(seen.labelHeight).arg(seen.lineSpacing)));
    QCOMPARE(answered, expected);
}

void PlainText::statusLineShowsMarkupAsText()
{
    platform::StatusLine line;
    line.resize(400, 21);
    line.show();
    const QString text = QStringLiteral("[2024/03/07 21:05:09] ") + kMarkupName;
    line.setText(text);
    QCOMPARE(line.displayText(), text);
    QCOMPARE(line.cursorPosition(), 0);  // the beginning shows
}

// "[*]" in a drawing's name is shown, not taken for the modified mark.
void PlainText::windowTitlesShowTheirPlaceholderAsText()
{
    QWidget window;
    const QString title = QStringLiteral("valve[*]01.dxf ( 10 x 20 )");
    platform::setPlainWindowTitle(&window, title);
    window.show();
    QVERIFY(window.windowHandle());
    QCOMPARE(window.windowHandle()->title(), title);
}

QTEST_MAIN(PlainText)
#include "plaintext_qtest.moc"
