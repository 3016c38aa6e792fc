// The main window's creation and destruction: settings, the list of top
// folders, the first scan, and the clean-up of the conversion folder.
#include "kestrelmainform.h"

#include "app/appinfo.h"
#include "app/cadinsertion.h"
#include "app/folderscan.h"
#include "app/kestrelsettings.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/screen.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Without a screen a size of 1024 x 768 is assumed, so readSettings has something to pass on.
QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

// Gives the first match, or -1 when there is none or the list is empty; the callers take -1 as not
// found.
int indexOfIgnoringCase(const QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The file-name part of a path written with "/" or, from a Windows system, "\\".
QString fileNamePart(const QString& path)
{
    // The later of the two separators counts. Without any, both searches give -1, and the part
    // from position 0, the whole text, is returned.
    return path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

} // namespace

QString TKestrelMainForm::topDirsFilePath()
{
    return platform::programFolder() + QStringLiteral("/KestrelTopDirs.txt");
}

// The order matters: loadTopDirs already scans folders, so the drawing extension, the preview mode
// and the start folders from readSettings must be in place before it.
void TKestrelMainForm::FormCreate()
{
    dxfNameSL.clear();
    g_dxfTop = 0;
    g_ImgUpNG = false;
    g_ImgDnNG = false;
    g_dxfExt = QStringLiteral(".dwg");
    g_dxfPath.clear();
    Edit1->clear();

    g_DisplayScale = platform::displayScalePercent();
    // At a scale of 150 percent, 150 * 124 / 100 = 186 pixels are taken off the width.
    g_CaptionWidth = width() - g_DisplayScale * 124 / 100;

    for (platform::ImageBox* image : ImgAry)
        image->fill(Qt::black);

    readSettings();
    loadTopDirs();

    setTopmost(true);
    platform::pumpEvents();
}

void TKestrelMainForm::readSettings()
{
    const platform::IniFile ini(platform::settingsFilePath());
    const KestrelSettings s =
        readKestrelSettings(ini, QSize(kDesignedClientWidth, kDesignedClientHeight), screenSize(),
                            platform::programFolder());
    setClientSize(QSize(s.width, s.height));
    move(s.left, s.top);
    odaFullName = s.odaFullName;
    ODAFileConverter2->setChecked(s.dispFlag);
    cadInsertion->settings().lspName = s.lspName;
    g_ClipFlag = s.clip;
    LISP1->setText(QStringLiteral("■ロード ") + fileNamePart(s.lspName));
    N10->setText(g_ClipFlag ? QStringLiteral("プレビューイメージ=拡大")
                            : QStringLiteral("プレビューイメージ=そのまま"));
    // Only kept for now, since ComboBox1 and ComboBox2 are still empty; loadTopDirs hands them to
    // selectStartFolders.
    m_startTopDir = s.topDir;
    m_startSubDir = s.subDir;
}

// Registered top folders from the list file; without any, the program
// folder becomes the one registered folder.
void TKestrelMainForm::loadTopDirs()
{
    platform::TextContent content;
    if (platform::readTextFile(topDirsFilePath(), content)) {
        // Remembered so that saveTopDirs writes the file back in the encoding and with the line
        // breaks it was read with.
        m_topDirsEncoding = content.encoding;
        m_topDirsLineBreak = content.lineBreak;
        QStringList dirs;
        for (const QString& line : std::as_const(content.lines))
            if (!line.trimmed().isEmpty())
                dirs.append(line);
        sortNames(dirs);
        ComboBox1->addItems(dirs);
    }
    // A file that holds nothing but blank lines counts as no file, and the program folder is
    // registered below.
    if (ComboBox1->count() > 0) {
        selectStartFolders(m_startTopDir, m_startSubDir);
        return;
    }
    ComboBox1->addItem(platform::programFolder());
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
    // ComboBox1Change goes on to ComboBox2Change only if it found folders. This call runs
    // makeDwgImages in the other case too, which sets the page label and the paging flags.
    ComboBox2Change();
}

// An empty or no longer registered top folder gives way to the first one. The subfolder can be
// looked for only after ComboBox1Change, which fills ComboBox2; if it is not found, the folder
// already shown stays.
void TKestrelMainForm::selectStartFolders(const QString& topDir, const QString& subDir)
{
    const int top = topDir.isEmpty() ? -1 : indexOfIgnoringCase(ComboBox1, topDir);
    ComboBox1->setCurrentIndex(top >= 0 ? top : 0);
    ComboBox1Change();
    ComboBox2Change();
    if (subDir.isEmpty())
        return;
    const int sub = indexOfIgnoringCase(ComboBox2, subDir);
    if (sub < 0)
        return;
    ComboBox2->setCurrentIndex(sub);
    ComboBox2Change();
}

void TKestrelMainForm::FormDestroy()
{
    // Saves and cleans up once, however often it is called.
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Together with m_destroyed this makes a scan that is still running give up at its next check.
    ++m_scanGeneration;
    stopAutoRepeat();
    // Before writeSettings, so that ComboBox2 has its folder selected again and the caption of a
    // search is not saved as the subfolder.
    searchEnd();
    cadInsertion->abandon();

    const bool topDirsSaved = saveTopDirs();
    dxfNameSL.clear();
    const bool settingsSaved = writeSettings();
    platform::deleteDxfFiles(platform::conversionFolder());
    // The error boxes wait until both files have been tried and the conversion folder is cleared,
    // so a failure of one file doesn't hold up the rest.
    if (!topDirsSaved)
        reportUnwritable(topDirsFilePath());
    if (!settingsSaved)
        reportUnwritable(platform::settingsFilePath());
}

void TKestrelMainForm::reportUnwritable(const QString& path)
{
    platform::dialogs().error(this, appinfo::applicationTitle(),
                              QStringLiteral("ファイル %1 を作成できません。").arg(path));
}

// Writes the list as it stands, so a program folder registered for want of others is saved too.
// The result is false if the file could not be written.
bool TKestrelMainForm::saveTopDirs()
{
    QStringList dirs;
    for (int i = 0; i < ComboBox1->count(); ++i)
        dirs.append(ComboBox1->itemText(i));
    return platform::writeTextFile(topDirsFilePath(), dirs, m_topDirsEncoding, m_topDirsLineBreak);
}

bool TKestrelMainForm::writeSettings()
{
    platform::IniFile ini(platform::settingsFilePath());
    KestrelSettings s;
    // The size without the window frame, as setClientSize takes it back in readSettings; x() and
    // y() include the frame, as move() expects. Mixing the two would shift or grow the window from
    // run to run.
    s.width = width();
    s.height = height();
    s.left = x();
    s.top = y();
    s.odaFullName = odaFullName;
    s.topDir = ComboBox1->currentText();
    s.subDir = ComboBox2->currentText();
    s.dispFlag = ODAFileConverter2->isChecked();
    s.lspName = cadInsertion->settings().lspName;
    s.clip = g_ClipFlag;
    writeKestrelSettings(ini, s);
    return ini.save();
}
