// Inserting the drawing into a CAD (double-click and the insertion items),
// loading the LISP file, the target CAD and the insertion settings dialog.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "cad/acadctrl.h"
#include "cad/cadctrl2023.h"
#include "cad/cadfiles.h"
#include "cad/cadprotocol.h"
#include "cad/commandtext.h"
#include "cad/nanocad.h"
#include "cad/ospreysettingform.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"

#include <QFileInfo>

namespace {

// The insertion item's number: the fourth character of its name ("CAD3"
// gives 3); 0 when that is not a digit.
int itemNumber(const QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    return name.size() > 3 && name.at(3).isDigit() ? name.at(3).digitValue() : 0;
}

// How each target CAD is reached by the insertion items.
struct CadTarget {
    const char* captionPart;       // looked for in the caption of the target CAD item
    bool (*send)(const QString&);
    char16_t cancel;               // typed first to end a running command
    const char* notFound;
};

const CadTarget kTargets[] = {
    {"Auto", cad::SendAcadCommand, 3, "有効な AutoCAD が見つかりません．"},
    {"Brics", cad::SendBricsCommand, 27, "有効な BricsCAD が見つかりません．"},
    {"IJ", cad::SendIjcadCommand, 27, "有効な IJCAD が見つかりません．"},
};

const CadTarget* targetOf(const QString& caption)
{
    for (const CadTarget& target : kTargets)
        if (caption.contains(QLatin1String(target.captionPart)))
            return &target;
    return nullptr;
}

} // namespace

void MainWindow::connectCadHandlers()
{
    for (QAction* item : {insertCommandItem, insertExplodedItem, insertCutRepeatItem})
        connect(item, &QAction::triggered, this, [this, item] { CAD2Click(item); });
    for (QAction* item : {autoCadItem, bricsCadItem, ijCadItem})
        connect(item, &QAction::triggered, this, [this, item] { AntoCAD1Click(item); });
    connect(loadLispItem, &QAction::triggered, this, [this] { LISP1Click(); });
    connect(insertionSettingsItem, &QAction::triggered, this, [this] { N6Click(); });
}

// The drawing under the pointer goes into the automation CAD as a block at
// the origin, is cut to the clipboard and pasted for the user to place; once
// placed, the add-on command "kestrel_blockcut" follows. Nothing is shown on
// any path.
void MainWindow::Image1DblClick(QObject* sender)
{
    Q_UNUSED(sender);
    stopRepeat();
    pageRepeatTimer->setInterval(100);
    const QString path = currentDrawingPath();
    if (path.isEmpty())
        return;
    cad::CadApplication App;
    if (!cad::ConnectNanoCad(App, true))
        return;

    const cad::CadWindow main = App.MainWindow();
    const auto info = cad::windowInfo(main);
    if (!info)
        return;
    if (info->minimised) {
        cad::restoreWindow(main);
        cad::sleepMs(500);
    }
    cad::activateWindow(main);
    const auto now = cad::windowInfo(main);
    if (now && now->foreground) {
        cad::sendKey(main, cad::protocol::escapeKey(), true);
        cad::sleepMs(5);
        cad::sendKey(main, cad::protocol::escapeKey(), false);
        cad::sleepMs(200);
    }

    const auto Doc = App.ActiveDocument();
    const auto ModelSpace = Doc ? Doc->ModelSpace() : std::nullopt;
    const auto count0 = ModelSpace ? ModelSpace->Count() : std::nullopt;
    if (!count0 || !ModelSpace->InsertBlock({0.0, 0.0, 0.0}, path, 1.0, 1.0, 1.0, 0.0))
        return;
    const auto count = ModelSpace->Count();
    if (!count || *count <= *count0)
        return;

    cad::sleepMs(200);
    for (const QString& command : {QStringLiteral("copybase l\r\r0,0\r"), QStringLiteral("erase l\r\r"),
                                   QStringLiteral("pasteclip\r")})
        if (!Doc->SendCommand(command))
            return;
    cad::activateWindow(App.MainWindow());
    // Closing the window ends the wait: the program does not stay behind,
    // invisible, until the paste is placed.
    if (cad::WaitCadCommand(*Doc, true, 120000, [this] { return m_destroyed; }) == cad::WaitObjectAdded)
        Doc->SendCommand(QStringLiteral("kestrel_blockcut\r"));
}

// The insertion items: the drawing as an "-INSERT" command (insertCommandItem) or as a
// call of the LISP function of the settings (insertExplodedItem, insertCutRepeatItem), typed into the
// target CAD after cancelling what runs there.
void MainWindow::CAD2Click(QObject* sender)
{
    stopRepeat();
    pageRepeatTimer->setInterval(100);
    const int n = itemNumber(sender);
    const QString function = n == 3 ? funcName1 : n == 4 ? funcName2 : QString();
    const CadTarget* target = targetOf(targetCadItem->text());
    const QString path = currentDrawingPath();
    if (path.isEmpty() || !target)
        return;

    const auto command = cad::insertItemCommand(n, function, path);
    if (!command) {
        platform::dialogs().information(this, appinfo::applicationTitle(), cad::unsafePathMessage(path));
        return;
    }
    const QString text = *command + QLatin1Char('\r');
    if (text.size() > cad::protocol::kCopyDataMaxUnits) {
        platform::dialogs().information(this, appinfo::applicationTitle(), cad::commandTooLongMessage());
        return;
    }
    if (!target->send(QString(QChar(target->cancel)))) {
        platform::dialogs().information(this, appinfo::applicationTitle(),
                                        QString::fromUtf8(target->notFound));
        return;
    }
    cad::sleepMs(100);
    target->send(text);
}

void MainWindow::LISP1Click()
{
    const QString File = QFileInfo(lspName).fileName() == lspName
        ? platform::programFolder() + QLatin1Char('/') + lspName
        : lspName;
    if (!QFileInfo::exists(File)) {
        platform::dialogs().information(this, appinfo::applicationTitle(),
                                        File + QStringLiteral(" が見つかりません．"));
        return;
    }
    if (cad::loadRefusesPath(File)) {
        platform::dialogs().information(this, appinfo::applicationTitle(), cad::unsafePathMessage(File));
        return;
    }
    cad::CadApplication App;
    if (!cad::ConnectNanoCad(App, true))
        return;
    cad::LoadCadFile(App, File);
}

void MainWindow::AntoCAD1Click(QObject* sender)
{
    if (auto* item = qobject_cast<QAction*>(sender))
        targetCadItem->setText(QStringLiteral("ターゲット = ") + item->text());
}

// The insertion settings dialog, filled from the fields and, on "更新",
// copied back. The dialog stays above the main window while it is open.
void MainWindow::N6Click()
{
    TOspreySettingForm* form = OspreySettingForm;
    if (!form)
        return;
    setTopmost(false);
    platform::pumpEvents();

    form->CheckBox1->setChecked(!useLspFlag);
    form->CheckBox2->setChecked(useLspFlag);
    form->CheckBox7->setChecked(useFunc1Flag);
    form->CheckBox8->setChecked(useFunc2Flag);
    form->CheckBox3->setChecked(expFlag);
    form->CheckBox4->setChecked(purgeFlag);
    form->CheckBox5->setChecked(cutFlag);
    form->CheckBox6->setChecked(repeatFlag);
    form->Edit1->setText(funcName1);
    form->Edit2->setText(funcName2);
    form->Edit3->setText(lspName);

    if (form->exec() == QDialog::Accepted) {
        useLspFlag = form->CheckBox2->isChecked();
        useFunc1Flag = form->CheckBox7->isChecked();
        useFunc2Flag = form->CheckBox8->isChecked();
        expFlag = form->CheckBox3->isChecked();
        purgeFlag = form->CheckBox4->isChecked();
        cutFlag = form->CheckBox5->isChecked();
        repeatFlag = form->CheckBox6->isChecked();
        funcName1 = form->Edit1->text();
        funcName2 = form->Edit2->text();
        lspName = form->Edit3->text();
        loadLispItem->setText(QStringLiteral("ロード ") + lspName);
    }

    setTopmost(true);
    platform::pumpEvents();
}
