/*
 * Provides the dialog service that the rest of the program asks for message boxes and file
 * choosers. Calls go through dialogs(), which returns the installed service or else a Qt one. The
 * Qt service sends its three message kinds through one helper and its choosers straight to
 * QFileDialog.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {

// A message box that shows its text as text: names of files and drawings
// can hold anything, markup included, and none of it is interpreted.
QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

class QtDialogs final : public DialogService {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        showMessage(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
    }

    bool question(QWidget* parent, const QString& title, const QString& text) override
    {
        // Anything but Yes counts as no, including closing the box.
        return showMessage(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }

    void error(QWidget* parent, const QString& title, const QString& text) override
    {
        showMessage(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
    }

    QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override
    {
        // Gives a null string when the user cancels, as chooseFile does.
        return QFileDialog::getExistingDirectory(parent, title, start);
    }

    QString chooseFile(QWidget* parent, const QString& title, const QString& start,
                       const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }
};

QtDialogs& qtDialogs()
{
    // Built on first use and kept until the program ends, so references to it stay valid.
    static QtDialogs service;
    return service;
}

// Not owned: whoever installs a service must keep it alive until another one or null is set. Null
// selects the Qt service.
DialogService* installed = nullptr;

} // namespace

// The pointer is read at every call, so a newly installed service takes effect from the next
// dialogs() call, while references obtained earlier still name the old one.
DialogService& dialogs() { return installed ? *installed : qtDialogs(); }

void setDialogs(DialogService* service) { installed = service; }

} // namespace platform
