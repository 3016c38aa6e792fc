// The insertion settings dialog: its check-box rules, how the main window
// fills it and takes the values back, and the LISP item after a change.
#include "cad/ospreysettingform.h"
#include "support/cadsimhost.h"
#include "support/mainformfixture.h"

#include <QTimer>
#include <QtTest>

namespace {

// The dialog's boxes as "name:checked/enabled", and the edits and label as
// "name/enabled" — one line a state.
QStringList stateOf(const TOspreySettingForm& form)
{
    QStringList lines;
    for (const QCheckBox* box : {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4,
                                 form.CheckBox5, form.CheckBox6, form.CheckBox7, form.CheckBox8})
        lines.append(box->objectName() + (box->isChecked() ? ":on" : ":off")
                     + (box->isEnabled() ? "" : "/disabled"));
    for (const QWidget* w : std::initializer_list<const QWidget*>{form.Edit1, form.Edit2, form.Edit3, form.Label1})
        lines.append(w->objectName() + (w->isEnabled() ? "" : "/disabled"));
    return lines;
}

// Runs the dialog from the main window's item; while it is open, act runs
// and the dialog closes with the button named.
void runDialog(MainWindow& form, TOspreySettingForm& dialog, const std::function<void()>& act,
               QPushButton* TOspreySettingForm::*button)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!dialog.isVisible())
            return;
        poll.stop();
        act();
        (dialog.*button)->click();
        ran = true;
    });
    poll.start();
    form.insertionSettingsItem->trigger();
    QVERIFY(ran);
    QVERIFY(!dialog.isVisible());
}

} // namespace

class SettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cascadeFromTheStartValues();
    void rulesAfterEachChange_data();
    void rulesAfterEachChange();
    void confirmCopiesBackAndTheLispItemFollows();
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
    writeTopDirs({m_lib->path()});
}

void SettingsDialog::cleanup()
{
    m_lib.reset();
    m_dialogs.reset();
    m_home.reset();
}

void SettingsDialog::cascadeFromTheStartValues()
{
    auto form = makeMainForm();
    TOspreySettingForm dialog;
    QCOMPARE(OspreySettingForm, &dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("挿入設定"));
    QStringList shown;
    QString edit3;
    runDialog(*form, dialog, [&] { shown = stateOf(dialog); edit3 = dialog.Edit3->text(); },
              &TOspreySettingForm::Button2);

    QCOMPARE(shown, (QStringList{"CheckBox1:on", "CheckBox2:off", "CheckBox3:off", "CheckBox4:off",
                                 "CheckBox5:off/disabled", "CheckBox6:off/disabled",
                                 "CheckBox7:on/disabled", "CheckBox8:off/disabled", "Edit1",
                                 "Edit2/disabled", "Edit3/disabled", "Label1/disabled"}));
    QCOMPARE(edit3, QStringLiteral("Voltmere.lsp"));
    QCOMPARE(dialog.Edit1->text(), QString());
}

void SettingsDialog::rulesAfterEachChange_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("state");
    QTest::newRow("LISP function: function boxes, file name and its edit come on")
        << "CheckBox2"
        << QStringList{"CheckBox1:off", "CheckBox2:on", "CheckBox3:off", "CheckBox4:off",
                       "CheckBox5:off/disabled", "CheckBox6:off/disabled", "CheckBox7:on",
                       "CheckBox8:off", "Edit1", "Edit2/disabled", "Edit3", "Label1"};
    QTest::newRow("function 2: its options on, function 1's off")
        << "CheckBox2,CheckBox8"
        << QStringList{"CheckBox1:off", "CheckBox2:on", "CheckBox3:off/disabled",
                       "CheckBox4:off/disabled", "CheckBox5:off", "CheckBox6:off", "CheckBox7:off",
                       "CheckBox8:on", "Edit1/disabled", "Edit2", "Edit3", "Label1"};
    QTest::newRow("back to function 1")
        << "CheckBox2,CheckBox8,CheckBox7"
        << QStringList{"CheckBox1:off", "CheckBox2:on", "CheckBox3:off", "CheckBox4:off",
                       "CheckBox5:off/disabled", "CheckBox6:off/disabled", "CheckBox7:on",
                       "CheckBox8:off", "Edit1", "Edit2/disabled", "Edit3", "Label1"};
    QTest::newRow("back to the command: everything below off")
        << "CheckBox2,CheckBox8,CheckBox1"
        << QStringList{"CheckBox1:on", "CheckBox2:off", "CheckBox3:off/disabled",
                       "CheckBox4:off/disabled", "CheckBox5:off/disabled", "CheckBox6:off/disabled",
                       "CheckBox7:off/disabled", "CheckBox8:on/disabled", "Edit1/disabled",
                       "Edit2/disabled", "Edit3/disabled", "Label1/disabled"};
}

void SettingsDialog::rulesAfterEachChange()
{
    QFETCH(QString, click);
    QFETCH(QStringList, state);
    auto form = makeMainForm();
    TOspreySettingForm dialog;
    QStringList shown;
    runDialog(*form, dialog, [&] {
        for (const QString& name : click.split(','))
            QTest::mouseClick(dialog.findChild<QCheckBox*>(name), Qt::LeftButton, {}, QPoint(4, 8));
        shown = stateOf(dialog);
    }, &TOspreySettingForm::Button2);
    QCOMPARE(shown, state);
}

void SettingsDialog::confirmCopiesBackAndTheLispItemFollows()
{
    const QString lisp = m_lib->filePath("addon.lsp");
    writeFixtureFile(lisp);
    CadSimHost cad("nanocad");
    QVERIFY(cad.started());
    auto form = makeMainForm();
    TOspreySettingForm dialog;

    runDialog(*form, dialog, [&] {
        QTest::mouseClick(dialog.CheckBox2, Qt::LeftButton, {}, QPoint(4, 8));
        QTest::mouseClick(dialog.CheckBox8, Qt::LeftButton, {}, QPoint(4, 8));
        QTest::mouseClick(dialog.CheckBox5, Qt::LeftButton, {}, QPoint(4, 8));
        dialog.Edit2->setText("fn_cut");
        dialog.Edit3->setText(lisp);
    }, &TOspreySettingForm::Button1);

    QCOMPARE(form->loadLispItem->text(), "ロード " + lisp);
    QCOMPARE(form->lspName, lisp);
    QCOMPARE(form->funcName2, QStringLiteral("fn_cut"));
    QVERIFY(form->useLspFlag && form->useFunc2Flag && form->cutFlag);
    QVERIFY(!form->useFunc1Flag && !form->repeatFlag);

    form->loadLispItem->trigger();
    QCOMPARE(cad.callLines().filter("RunCommand"), QStringList{"RunCommand LSP\rL\r" + lisp + "\r"});

    // The next opening starts from the values kept.
    QStringList shown;
    runDialog(*form, dialog, [&] { shown = stateOf(dialog); }, &TOspreySettingForm::Button2);
    QCOMPARE(shown.mid(0, 8), (QStringList{"CheckBox1:off", "CheckBox2:on", "CheckBox3:off/disabled",
                                           "CheckBox4:off/disabled", "CheckBox5:on", "CheckBox6:off",
                                           "CheckBox7:off", "CheckBox8:on"}));
}

void SettingsDialog::cancelChangesNothing()
{
    auto form = makeMainForm();
    const QString caption = form->loadLispItem->text();
    TOspreySettingForm dialog;
    runDialog(*form, dialog, [&] {
        QTest::mouseClick(dialog.CheckBox2, Qt::LeftButton, {}, QPoint(4, 8));
        dialog.Edit3->setText("/elsewhere/other.lsp");
    }, &TOspreySettingForm::Button2);

    QCOMPARE(form->lspName, QStringLiteral("Voltmere.lsp"));
    QCOMPARE(form->loadLispItem->text(), caption);
    QVERIFY(!form->useLspFlag);
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

QTEST_MAIN(SettingsDialog)
#include "settingsdialog_qtest.moc"
