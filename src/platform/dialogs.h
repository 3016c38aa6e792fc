#pragma once
// The dialog service: every message box and file or folder dialog of the
// program goes through it, so that tests can install a scripted service that
// answers and records. Titles and texts are shown as plain text, never as
// markup.
#include <QString>

class QWidget;

namespace platform {

class DialogService {
public:
    virtual ~DialogService() = default;

    // A notice with one OK button.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // An error box with one OK button.
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // A folder chooser starting at start; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A file chooser (filter in Qt's "Name (*.ext)" form); empty when cancelled.
    virtual QString chooseFile(QWidget* parent, const QString& title, const QString& start,
                               const QString& filter) = 0;
};

// The service in use: the Qt one unless a test installed another.
DialogService& dialogs();

// Installs service (not owned); nullptr goes back to the Qt one.
void setDialogs(DialogService* service);

} // namespace platform
