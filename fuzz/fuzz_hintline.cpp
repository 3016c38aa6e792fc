// Fuzz target: description-file lines (field splitting, lookup and the
// update against a folder's drawings) on any text. The work per input grows
// with its length, not with its square: every line is split once, a few keys
// are looked up, and the folder holds at most a few dozen drawings.
#include "library/hintfile.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qsizetype kLookups = 4;     // keys looked up in the whole text
    constexpr qsizetype kDrawings = 32;   // drawings of the folder
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Every other line names a drawing of the folder (by its first field, or
    // its whole text as a file name); the others' drawings are gone.
    QStringList drawings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = library::splitHintLine(lines[i]);
        const QString name = fields.isEmpty() ? lines[i] : fields.first() + QStringLiteral(".dwg");
        // A file name holds neither NUL nor "/".
        if (i % 2 == 0 && drawings.size() < kDrawings && !name.contains(QChar())
            && !name.contains(QLatin1Char('/')))
            drawings << name;
    }
    // The keys of the first lines and of the last one (found or not).
    for (qsizetype i = 0; i < qMin(kLookups, lines.size()); ++i)
        (void)library::findDescription(lines, library::drawingKey(lines[i]));
    (void)library::findDescription(lines, library::drawingKey(lines.last()));
    QStringList updated = lines;
    library::updateHintLines(updated, drawings);
    QStringList again = updated;
    // Bringing a file up to date twice must change nothing the second time.
    if (library::updateHintLines(again, drawings) || again != updated)
        __builtin_trap();
    return 0;
}
