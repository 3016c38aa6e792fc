// Fuzz target: description-file lines (field splitting, lookup and the
// update against a folder's drawings) on any text.
#include "library/hintfile.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Every other line names a drawing of the folder (by its first field, or
    // its whole text as a file name); the others' drawings are gone.
    QStringList drawings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = app::splitHintLine(lines[i]);
        const QString name = fields.isEmpty() ? lines[i] : fields.first() + QStringLiteral(".dwg");
        // A file name holds neither NUL nor "/".
        if (i % 2 == 0 && !name.contains(QChar()) && !name.contains(QLatin1Char('/')))
            drawings << name;
        (void)app::findDescription(lines, app::drawingKey(lines[i]));
    }
    QStringList updated = lines;
    app::updateHintLines(updated, drawings);
    QStringList again = updated;
    // Bringing a file up to date twice must change nothing the second time.
    if (app::updateHintLines(again, drawings) || again != updated)
        __builtin_trap();
    return 0;
}
