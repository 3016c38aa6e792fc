#include "mainwindowfixture.h"

#include "platform/folders.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

QString settingsFile() { return platform::settingsFilePath(); }

void writeSettingsFile(const QByteArray& text) { writeFixtureFile(settingsFile(), text); }

void writeTopDirs(const QStringList& folders)
{
    QByteArray bytes;
    for (const QString& folder : folders)
        bytes += folder.toUtf8() + "\n";
    writeFixtureFile(topDirsFilePath(), bytes);
}

QString storedSetting(const QString& section, const QString& key)
{
    return platform::IniFile(settingsFile()).readString(section, key, QString());
}

std::unique_ptr<MainWindow> makeMainWindow()
{
    auto form = std::make_unique<MainWindow>();
    waitForBrowser(*form);
    return form;
}

bool waitForBrowser(MainWindow& form)
{
    const library::LibraryBrowser& browser = form.browser();
    return QTest::qWaitFor([&] { return !browser.scanning() && !browser.picturesPending(); }, 10000);
}

QStringList slotHints(const MainWindow& form)
{
    QStringList hints;
    for (const platform::ImageBox* image : form.slotImages)
        hints.append(image->hint());
    return hints;
}

bool slotsLookBlack(MainWindow& form, int first, int last)
{
    const QImage shot = form.grab().toImage();
    for (int i = first; i <= last; ++i) {
        const platform::ImageBox* image = form.slotImages[i];
        const QPoint centre = image->mapTo(&form, image->rect().center());
        if (shot.pixelColor(centre * shot.devicePixelRatio()) != QColor(Qt::black))
            return false;
    }
    return true;
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

void movePointerOverSlot(MainWindow& form, int slot)
{
    platform::ImageBox* image = form.slotImages[slot];
    const QPoint at(5, 5);
    QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image, &move);
}
