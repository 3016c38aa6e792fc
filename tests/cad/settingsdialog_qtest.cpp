// The insertion settings dialog: its check-box rules, how it shows and
// stores the insertion settings, and the LISP item after a change.
#include "app/cadinsertion.h"
#include "cad/insertionsettingsdialog.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QtTest>

namespace {

// The dialog's boxes as "name:checked/enabled", and the edits and label as
// "name/enabled" — one line a state.
QStringList stateOf(const InsertionSettingsDialog& dialog)
{
    // The order is fixed, eight boxes and then four other widgets, because the tests compare whole
    // lists and one of them takes the first eight entries as the boxes.
    QStringList lines;
    for (const QCheckBox* box : {dialog.useCommandBox, dialog.useLispBox, dialog.explodeBox, dialog.purgeBox,
                                 dialog.cutLinesBox, dialog.repeatBox, dialog.function1Box, dialog.function2Box})
        lines.append(box->objectName() + (box->isChecked() ? ":on" : ":off")
                     + (box->isEnabled() ? "" : "/disabled"));
    for (const QWidget* w : std::initializer_list<const QWidget*>{dialog.function1Edit, dialog.function2Edit,
                                                                  dialog.lispFileEdit, dialog.lispFileLabel})
        lines.append(w->objectName() + (w->isEnabled() ? "" : "/disabled"));
    return lines;
}

// Opens the dialog with the main window's item; act runs while it is open,
// then the dialog closes with the button named. The window stays usable
// meanwhile: the item does not wait for the dialog.
void runDialog(MainWindow& form, const std::function<void(InsertionSettingsDialog&)>& act,
               QPushButton* InsertionSettingsDialog::*button)
{
    // The dialog exists before the item is triggered and is still there after it closes, so one
    // reference serves for the whole run.
    InsertionSettingsDialog& dialog = *form.cadInsertion()->settingsDialog();
    ui(form).insertionSettingsItem->trigger();
    // A failing QVERIFY leaves this helper, not the test that called it. The caller then compares
    // whatever its variables held before, which is why the tests collect values here and check
    // them afterwards.
    QVERIFY(dialog.isVisible());
    // The main window gives up its stay-on-top flag while the dialog is open and must have it back
    // after either button.
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    act(dialog);
    (dialog.*button)->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace

// Drives the dialog through the main window's menu item and judges it by widget states, by the
// settings object and by the stored settings. QTest runs init and cleanup around every test and
// every data row, so no row sees the settings of another.
class SettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cascadeFromTheStartValues();
    // QTest pairs this with the slot of the same name without the suffix and runs that slot once
    // for each row added here.
    void rulesAfterEachChange_data();
    void rulesAfterEachChange();
    void confirmStoresTheSettingsAndTheLispItemFollows();
    void cancelChangesNothing();

private:
    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_lib;
};

void SettingsDialog::init()
{
    m_home = std::make_unique<ProgramHome>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_lib = std::make_unique<QTemporaryDir>();
    // The folder must exist by now, since its path is what gets written. The tests create their
    // main window later, in their own bodies.
    writeTopDirs({m_lib->path()});
}

void SettingsDialog::cleanup()
{
    // Taken down in the reverse order of init, so the program home goes last.
    m_lib.reset();
    m_dialogs.reset();
    m_home.reset();
}

void SettingsDialog::cascadeFromTheStartValues()
{
    auto form = makeMainWindow();
    QCOMPARE(form->cadInsertion()->settingsDialog()->windowTitle(), QStringLiteral("挿入設定"));
    // Filled while the dialog is open and compared after it has closed, because a QCOMPARE inside
    // the lambda would leave just the lambda.
    QStringList shown;
    QString lispFile, function1;
    runDialog(*form, [&](InsertionSettingsDialog& dialog) {
        shown = stateOf(dialog);
        lispFile = dialog.lispFileEdit->text();
        function1 = dialog.function1Edit->text();
    }, &InsertionSettingsDialog::cancelButton);

    // The command mode is on at the start. function1Box is ticked though disabled, and
    // function1Edit is enabled even so; explodeBox and purgeBox can be used, while the options of
    // function 2 cannot.
    QCOMPARE(shown, (QStringList{"useCommandBox:on", "useLispBox:off", "explodeBox:off", "purgeBox:off",
                                 "cutLinesBox:off/disabled", "repeatBox:off/disabled",
                                 "function1Box:on/disabled", "function2Box:off/disabled", "function1Edit",
                                 "function2Edit/disabled", "lispFileEdit/disabled", "lispFileLabel/disabled"}));
    QCOMPARE(lispFile, QStringLiteral("Voltmere.lsp"));
    QCOMPARE(function1, QString());
}

void SettingsDialog::rulesAfterEachChange_data()
{
    // Object names separated by commas, clicked from left to right. The second column is the full
    // list that stateOf must give after the last click.
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("state");
    // One click is enough for function 1, since its box is already ticked at the start and just
    // has to become enabled. The click also unticks useCommandBox.
    QTest::newRow("LISP function: function boxes, file name and its edit come on")
        << "useLispBox"
        << QStringList{"useCommandBox:off", "useLispBox:on", "explodeBox:off", "purgeBox:off",
                       "cutLinesBox:off/disabled", "repeatBox:off/disabled", "function1Box:on",
                       "function2Box:off", "function1Edit", "function2Edit/disabled", "lispFileEdit",
                       "lispFileLabel"};
    // The function boxes exclude each other, and each brings its own pair of options: explode and
    // purge for function 1, cut lines and repeat for function 2.
    QTest::newRow("function 2: its options on, function 1's off")
        << "useLispBox,function2Box"
        << QStringList{"useCommandBox:off", "useLispBox:on", "explodeBox:off/disabled",
                       "purgeBox:off/disabled", "cutLinesBox:off", "repeatBox:off", "function1Box:off",
                       "function2Box:on", "function1Edit/disabled", "function2Edit", "lispFileEdit",
                       "lispFileLabel"};
    QTest::newRow("back to function 1")
        << "useLispBox,function2Box,function1Box"
        << QStringList{"useCommandBox:off", "useLispBox:on", "explodeBox:off", "purgeBox:off",
                       "cutLinesBox:off/disabled", "repeatBox:off/disabled", "function1Box:on",
                       "function2Box:off", "function1Edit", "function2Edit/disabled", "lispFileEdit",
                       "lispFileLabel"};
    // The way back matters. function2Box stays ticked but disabled, and explodeBox and purgeBox
    // stay disabled, although both are enabled in the command mode of a freshly opened dialog.
    QTest::newRow("back to the command: everything below off")
        << "useLispBox,function2Box,useCommandBox"
        << QStringList{"useCommandBox:on", "useLispBox:off", "explodeBox:off/disabled",
                       "purgeBox:off/disabled", "cutLinesBox:off/disabled", "repeatBox:off/disabled",
                       "function1Box:off/disabled", "function2Box:on/disabled", "function1Edit/disabled",
                       "function2Edit/disabled", "lispFileEdit/disabled", "lispFileLabel/disabled"};
}

void SettingsDialog::rulesAfterEachChange()
{
    QFETCH(QString, click);
    QFETCH(QStringList, state);
    auto form = makeMainWindow();
    QStringList shown;
    runDialog(*form, [&](InsertionSettingsDialog& dialog) {
        // A check box takes a click over its indicator and text alone, so the point lies near the
        // left edge; the centre of a wide box could miss. The names are found through objectName,
        // the same names stateOf prints.
        for (const QString& name : click.split(','))
            QTest::mouseClick(dialog.findChild<QCheckBox*>(name), Qt::LeftButton, {}, QPoint(4, 8));
        shown = stateOf(dialog);
    }, &InsertionSettingsDialog::cancelButton);
    QCOMPARE(shown, state);
}

void SettingsDialog::confirmStoresTheSettingsAndTheLispItemFollows()
{
    const QString lisp = m_lib->filePath("addon.lsp");
    writeFixtureFile(lisp);
    CadSimHost cad("nanocad");
    QVERIFY(cad.started());
    auto form = makeMainWindow();

    runDialog(*form, [&](InsertionSettingsDialog& dialog) {
        // The order of the clicks matters: function2Box is disabled until the LISP box is ticked,
        // and cutLinesBox until function 2 is chosen. A click on a disabled box would do nothing.
        QTest::mouseClick(dialog.useLispBox, Qt::LeftButton, {}, QPoint(4, 8));
        QTest::mouseClick(dialog.function2Box, Qt::LeftButton, {}, QPoint(4, 8));
        QTest::mouseClick(dialog.cutLinesBox, Qt::LeftButton, {}, QPoint(4, 8));
        dialog.function2Edit->setText("fn_cut");
        dialog.lispFileEdit->setText(lisp);
    }, &InsertionSettingsDialog::confirmButton);

    // Read after the confirm button has closed the dialog. The same object is expected to hold the
    // file name, the function name and the flags.
    const cad::InsertionSettings& settings = form->cadInsertion()->settings();
    QCOMPARE(ui(*form).loadLispItem->text(), "ロード " + lisp);
    QCOMPARE(settings.lspName, lisp);
    QCOMPARE(settings.funcName2, QStringLiteral("fn_cut"));
    QVERIFY(settings.useLspFlag && settings.useFunc2Flag && settings.cutFlag);
    // Nobody clicked function1Box; it went off when function 2 was chosen, and that must reach the
    // settings too.
    QVERIFY(!settings.useFunc1Flag && !settings.repeatFlag);

    ui(*form).loadLispItem->trigger();
    // The load may still be running when trigger() returns. qWaitFor keeps the event loop going
    // for up to 30 seconds until the insertion is no longer busy.
    QVERIFY(QTest::qWaitFor([&] { return !form->cadInsertion()->busy(); }, 30000));
    // The filter leaves the RunCommand lines, and there must be exactly one. It carries the
    // command, the option and the path in a single string, with a carriage return after each.
    QCOMPARE(cad.callLines().filter("RunCommand"), QStringList{"RunCommand LSP\rL\r" + lisp + "\r"});

    // The next opening starts from the values kept, and the file name is
    // kept in the settings file.
    QStringList shown;
    runDialog(*form, [&](InsertionSettingsDialog& dialog) { shown = stateOf(dialog); },
              &InsertionSettingsDialog::cancelButton);
    // Just the boxes are compared. explodeBox and purgeBox come up disabled without a click, so
    // the rules are applied to the kept values on opening as well.
    QCOMPARE(shown.mid(0, 8), (QStringList{"useCommandBox:off", "useLispBox:on", "explodeBox:off/disabled",
                                           "purgeBox:off/disabled", "cutLinesBox:on", "repeatBox:off",
                                           "function1Box:off", "function2Box:on"}));
    // The window is destroyed first, so the stored value is read after everything its shutdown may
    // write.
    form.reset();
    QCOMPARE(storedSetting("Cad", "lspName"), lisp);
}

void SettingsDialog::cancelChangesNothing()
{
    auto form = makeMainWindow();
    // Taken before the dialog opens, so the check does not depend on the wording of the caption.
    const QString caption = ui(*form).loadLispItem->text();
    runDialog(*form, [&](InsertionSettingsDialog& dialog) {
        QTest::mouseClick(dialog.useLispBox, Qt::LeftButton, {}, QPoint(4, 8));
        dialog.lispFileEdit->setText("/elsewhere/other.lsp");
    }, &InsertionSettingsDialog::cancelButton);

    // The widgets were changed, yet the settings still hold the start value: edits stay in the
    // dialog unless it is confirmed.
    QCOMPARE(form->cadInsertion()->settings().lspName, QStringLiteral("Voltmere.lsp"));
    QCOMPARE(ui(*form).loadLispItem->text(), caption);
    QVERIFY(!form->cadInsertion()->settings().useLspFlag);
}

QTEST_MAIN(SettingsDialog)
#include "settingsdialog_qtest.moc"
