#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {

class QtDialogs final : public DialogService {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }

    bool question(QWidget* parent, const QString& title, const QString& text) override
    {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }

    void error(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    }

    QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override
    {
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
    static QtDialogs service;
    return service;
}

DialogService* installed = nullptr;

} // namespace

DialogService& dialogs() { return installed ? *installed : qtDialogs(); }

void setDialogs(DialogService* service) { installed = service; }

} // namespace platform
