/*
 * Builds a tree of group folders, drawing folders and empty .dwg files, with a description file
 * beside the drawings. One seeded generator and one running counter supply the names, so the same
 * shape gives the same library. Times are set from the inside out, because creating an entry
 * changes the modification time of the folder that holds it.
 */
#include "gen/librarygen.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <random>

namespace benchgen {

namespace {

// The words mix kanji, full-width and half-width katakana and plain ASCII.
const std::array<const char*, 16> kKinds = {
    "ゲート弁", "仕切弁", "玉形弁", "逆止弁", "ﾊﾞﾙﾌﾞ", "バタフライ弁", "gate-valve", "globe-valve",
    "check-valve", "elbow", "tee", "reducer", "flange", "pump", "ボルト", "配管"};
const std::array<const char*, 10> kSizes = {"DN15", "DN20", "DN25", "DN32", "DN40",
                                            "DN50", "DN65", "DN80", "DN100", "ＤＮ１５０"};
const std::array<const char*, 6> kRatings = {"JIS 10K", "JIS 20K", "ANSI 150", "PN16", "SCH40", "SUS304"};

void setTime(const QString& path, const QDateTime& time)
{
    // Whole seconds only: any milliseconds in time are dropped. The same value serves as access
    // and modification time.
    const timespec t{time.toSecsSinceEpoch(), 0};
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace

int writeSearchLibrary(const QString& top, const LibraryShape& shape, const QDateTime& time)
{
    // The standard fixes the sequence of mt19937 but not that of its distributions, so plain
    // remainders keep the names equal across standard libraries.
    std::mt19937 random(20240601);
    int written = 0;
    for (int g = 0; g < shape.groups; ++g) {
        const QString group = top + QStringLiteral("/group%1").arg(g, 3, 10, QLatin1Char('0'));
        for (int f = 0; f < shape.foldersPerGroup; ++f) {
            const QString folder = group + QStringLiteral("/folder%1").arg(f, 2, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            QString hint;
            for (int d = 0; d < shape.drawingsPerFolder; ++d) {
                const QString kind = QString::fromUtf8(kKinds[random() % kKinds.size()]);
                const QString size = QString::fromUtf8(kSizes[random() % kSizes.size()]);
                const QString rating = QString::fromUtf8(kRatings[random() % kRatings.size()]);
                // The counter runs on across folders, which keeps stems unique even when kind and
                // size repeat, as in pump_DN20_000005.
                const QString stem = QStringLiteral("%1_%2_%3").arg(kind, size).arg(written, 6, 10, QLatin1Char('0'));
                QFile(folder + u'/' + stem + QStringLiteral(".dwg")).open(QIODevice::WriteOnly);
                hint += stem + QStringLiteral(",\"%1 %2 %3\"\n").arg(kind, size, rating);
                ++written;
            }
            const QString hintPath = folder + QStringLiteral("/KestrelHint.txt");
            QFile file(hintPath);
            file.open(QIODevice::WriteOnly);
            if (f % 2 == 0)
                file.write(platform::encodeText(hint, "CP932"));
            else
                file.write("\xEF\xBB\xBF" + hint.toUtf8());
            // Closed before setTime, since a later flush would put the current time back.
            file.close();
            setTime(hintPath, time);
            setTime(folder, time);
        }
        setTime(group, time);
    }
    setTime(top, time);
    return written;
}

} // namespace benchgen
