// The main window's settings and the list of top folders: read at start,
// saved when the window closes, with the clean-up of the conversion folder.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "app/cadinsertion.h"
#include "app/searchcontroller.h"
#include "library/kestrelsettings.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

// The file-name part of a path written with "/" or, from a Windows system, "\\".
QString fileNamePart(const QString& path)
{
    return path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

} // namespace

void MainWindow::readSettings()
{
    const platform::IniFile ini(platform::settingsFilePath());
    const KestrelSettings s =
        readKestrelSettings(ini, QSize(kDesignedClientWidth, kDesignedClientHeight), screenSize(),
                            platform::programFolder());
    setClientSize(QSize(s.width, s.height));
    move(s.left, s.top);
    m_registeredConverter = s.odaFullName;
    showConverterItem->setChecked(s.dispFlag);
    m_cadInsertion->settings().lspName = s.lspName;
    m_browser.setClip(s.clip);
    showDxfItem->setChecked(s.showDxf);
    m_browser.setShowDxf(s.showDxf);
    backgroundPicturesItem->setChecked(s.backgroundPictures);
    m_browser.setBackgroundPicturesOn(s.backgroundPictures);
    loadLispItem->setText(QStringLiteral("■ロード ") + fileNamePart(s.lspName));
    previewModeItem->setText(s.clip ? QStringLiteral("プレビューイメージ=拡大")
                                    : QStringLiteral("プレビューイメージ=そのまま"));
    m_startTopDir = s.topDir;
    m_startSubDir = s.subDir;
}

// Registered top folders from the list file; without any, the program
// folder becomes the one registered folder. The start folders of the
// settings are chosen once the tree is read.
void MainWindow::loadTopDirs()
{
    readTopDirsFile(m_topDirsFile);
    if (m_topDirsFile.folders.isEmpty()) {
        m_browser.setTopFolders({platform::programFolder()});
        m_browser.openStart(QString(), QString());
        return;
    }
    m_browser.setTopFolders(m_topDirsFile.folders);
    m_browser.openStart(m_startTopDir, m_startSubDir);
}

void MainWindow::saveState()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    stopRepeat();
    m_search->end();
    m_cadInsertion->abandon();

    const bool topDirsSaved = saveTopDirs();
    const bool settingsSaved = writeSettings();
    platform::deleteDxfFiles(platform::conversionFolder());
    if (!topDirsSaved)
        reportUnwritable(topDirsFilePath());
    if (!settingsSaved)
        reportUnwritable(platform::settingsFilePath());
}

void MainWindow::reportUnwritable(const QString& path)
{
    platform::dialogs().error(this, appinfo::applicationTitle(),
                              QStringLiteral("ファイル %1 を作成できません。").arg(path));
}

bool MainWindow::saveTopDirs()
{
    m_topDirsFile.folders = m_browser.topFolders();
    return writeTopDirsFile(m_topDirsFile);
}

bool MainWindow::writeSettings()
{
    platform::IniFile ini(platform::settingsFilePath());
    KestrelSettings s;
    s.width = width();
    s.height = height();
    s.left = x();
    s.top = y();
    s.odaFullName = m_registeredConverter;
    s.topDir = m_browser.topFolder();
    // The folder shown, or the one shown before a search (by its name as
    // held, which keeps bytes that are not UTF-8; the list shows it decoded).
    s.subDir = m_browser.folders().value(folderList->currentIndex(), folderList->currentText());
    s.dispFlag = showConverterItem->isChecked();
    s.lspName = m_cadInsertion->settings().lspName;
    s.clip = m_browser.clip();
    s.showDxf = m_browser.showDxf();
    s.backgroundPictures = backgroundPicturesItem->isChecked();
    writeKestrelSettings(ini, s);
    return ini.save();
}
