// Qt's own texts in the program's language: message box buttons, the folder
// dialog and the edit context menu in Japanese; the folder dialog opens in a
// folder that exists.
#include "platform/dialogs.h"
#include "platform/translations.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Opens real Qt dialogs and an edit menu, collects their visible texts and compares them with the
// Japanese ones. Because a modal call blocks, a polling timer is armed before it; the timer finds
// the dialog, reads it and closes it, which lets the call return. initTestCase installs the
// translations first, and the text checks depend on that. The last test swaps in scripted dialogs
// and reads the start folder from their record.
class QtTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxButtons();
    void folderDialog();
    void editContextMenu();
    void folderDialogOpensInAFolderThatExists_data();
    void folderDialogOpensInAFolderThatExists();
};

namespace {

// Runs answer on the next modal dialog of type T that opens.
template <class T>
void onNextDialog(std::function<void(T*)> answer)
{
    // Arm this before the blocking call: the timer fires from the dialog's own event loop. Without
    // a dialog of type T it goes on polling.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before answer runs, so an event loop inside answer cannot run it twice.
            // deleteLater, because a plain delete would destroy this lambda while it is executing.
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

QStringList buttonTexts(const QWidget* dialog)
{
    QStringList texts;
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible())
            texts << button->text();
    // Sorted so the result does not depend on the platform's button order; い (U+3044) sorts before
    // は (U+306F), hence No before Yes.
    texts.sort();
    return texts;
}

} // namespace

void QtTexts::initTestCase()
{
    QVERIFY(platform::installQtTranslations(*qApp));
}

void QtTexts::messageBoxButtons()
{
    QStringList texts;
    onNextDialog<QMessageBox>([&](QMessageBox* box) {
        texts = buttonTexts(box);
        // The click closes the box, so question returns, here with false.
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!platform::dialogs().question(nullptr, QStringLiteral("Kestrel 1.2"), QStringLiteral("削除しますか？")));
    QCOMPARE(texts, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
}

void QtTexts::folderDialog()
{
    QTemporaryDir start;
    QString shownIn;
    QStringList texts;
    onNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        shownIn = dialog->directory().absolutePath();
        // Without a button box the list stays empty and the last check fails, instead of a null
        // pointer being read.
        texts = dialog->findChild<QDialogButtonBox*>() ? buttonTexts(dialog->findChild<QDialogButtonBox*>())
                                                       : QStringList();
        dialog->reject();
    });
    QCOMPARE(platform::dialogs().chooseFolder(nullptr, QStringLiteral("フォルダの指定"), start.path()),
             QString());
    QCOMPARE(shownIn, start.path());
    QVERIFY2(texts.contains(QStringLiteral("キャンセル")), qPrintable(texts.join(u'|')));
}

void QtTexts::editContextMenu()
{
    QLineEdit edit(QStringLiteral("仕切弁"));
    // The caller owns the menu, which is also a child of edit; declared after edit, it is deleted
    // first and not twice.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    QVERIFY2(texts.join(u'|').contains(QStringLiteral("コピー")), qPrintable(texts.join(u'|')));
}

void QtTexts::folderDialogOpensInAFolderThatExists_data()
{
    QTest::addColumn<bool>("topFolderExists");
    QTest::newRow("the current top folder") << true;
    QTest::newRow("home when the top folder is gone") << false;
}

void QtTexts::folderDialogOpensInAFolderThatExists()
{
    QFETCH(bool, topFolderExists);
    ProgramHome home;
    ScriptedDialogs dialogs;
    auto top = std::make_unique<QTemporaryDir>();
    const QString topPath = top->path();
    writeTopDirs({topPath});
    auto form = makeMainWindow();
    // The folder goes after the window is built from the list, so the window still names a path
    // that no longer exists.
    if (!topFolderExists)
        top.reset();
    // Drops what start-up may have recorded, so the count of 1 belongs to the click.
    dialogs.clear();
    QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);
    QCOMPARE(dialogs.records().size(), 1);
    QCOMPARE(dialogs.records().first().kind, QStringLiteral("chooseFolder"));
    QCOMPARE(dialogs.records().first().text, topFolderExists ? topPath : QDir::homePath());
}

QTEST_MAIN(QtTexts)
#include "qt_texts_qtest.moc"
