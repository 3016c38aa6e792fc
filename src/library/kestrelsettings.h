#pragma once
// The settings that survive from one run to the next, as the settings file
// holds them (sections Form, ODA, DWG, Cad, Image).
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <QSize>
#include <QString>

struct KestrelSettings {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    QString odaFullName;
    QString topDir;
    QString subDir;
    bool showDxf = true;  // DXF drawings listed beside DWG drawings
    bool dispFlag = false;
    QString lspName;
    bool clip = true;
    // Pictures made in the background for drawings that show none.
    bool backgroundPictures = true;
};

// The LISP file offered when none is stored.
inline QString defaultLspName() { return QStringLiteral("Voltmere.lsp"); }

// Reads the settings; absent keys take their defaults: the designed size,
// a window centred on screen (with the size just read), the program folder
// as topDir, "Voltmere.lsp" also for an empty lspName, Clip on, DXF
// drawings shown, pictures made in the background.
KestrelSettings readKestrelSettings(const platform::IniFile& ini, QSize designedSize,
                                    QSize screenSize, const QString& defaultTopDir);

// Writes every key of the settings into ini (not yet saved).
void writeKestrelSettings(platform::IniFile& ini, const KestrelSettings& settings);

// The list of registered top folders in the program folder.
QString topDirsFilePath();

// The registered top folders as the list file holds them, with the encoding
// and line break it is written back in (UTF-8 with its mark for a list file
// made new).
struct TopDirsFile {
    QStringList folders;
    platform::TextEncoding encoding = platform::TextEncoding::Utf8Bom;
    QString lineBreak = QStringLiteral("\n");
};

// Reads the list file: blank lines dropped, the folders sorted by the rule of
// every list of names. False (file unchanged) when it is missing or unreadable.
bool readTopDirsFile(TopDirsFile& file);

// Writes the list file whole, in file's encoding and line break.
bool writeTopDirsFile(const TopDirsFile& file);
