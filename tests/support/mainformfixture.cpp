/*
 * Prepares the files the main window reads, makes the window, and inspects or drives it from
 * outside. The settings and the top folders must be written before makeMainForm, because creating
 * the window already scans the first folder. The checks read the form's ImgAry directly, with slot
 * numbers counted from 0.
 */
#include "mainformfixture.h"

#include "platform/folders.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

QString settingsFile() { return platform::settingsFilePath(); }

void writeSettingsFile(const QByteArray& text) { writeFixtureFile(settingsFile(), text); }

void writeTopDirs(const QStringList& folders)
{
    QByteArray bytes;
    for (const QString& folder : folders)
        bytes += folder.toUtf8() + "\n";
    writeFixtureFile(TKestrelMainForm::topDirsFilePath(), bytes);
}

QString storedSetting(const QString& section, const QString& key)
{
    return platform::IniFile(settingsFile()).readString(section, key, QString());
}

std::unique_ptr<TKestrelMainForm> makeMainForm() { return std::make_unique<TKestrelMainForm>(); }

QStringList slotHints(const TKestrelMainForm& form)
{
    QStringList hints;
    for (const platform::ImageBox* image : form.ImgAry)
        hints.append(image->hint());
    return hints;
}

bool slotsLookBlack(TKestrelMainForm& form, int first, int last)
{
    const QImage shot = form.grab().toImage();
    // Both ends are included, and one centre pixel stands for each slot; an empty range gives
    // true.
    for (int i = first; i <= last; ++i) {
        const platform::ImageBox* image = form.ImgAry[i];
        const QPoint centre = image->mapTo(&form, image->rect().center());
        // The grabbed image is in device pixels while mapTo gives logical ones: at a ratio of 2,
        // the centre (100, 50) is read at (200, 100).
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

void movePointerOverSlot(TKestrelMainForm& form, int slot)
{
    platform::ImageBox* image = form.ImgAry[slot];
    const QPoint at(5, 5);
    // The event goes straight to the image widget and is handled before sendEvent returns; the
    // real pointer does not move.
    QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image, &move);
}
