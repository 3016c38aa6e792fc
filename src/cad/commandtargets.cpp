/*
 * Picks a CAD by its caption and types a command in two sends, the cancel character first.
 */
#include "commandtargets.h"

#include "cad/autocadsender.h"
#include "cad/bricsijcadsender.h"

namespace cad {

namespace {

// The wait between the cancel character and the command, in milliseconds.
constexpr int kCancelSettleMs = 100;

} // namespace

const CommandTarget* commandTargetOf(const QString& caption)
{
    // Static, so the pointer returned stays valid after the call.
    static const CommandTarget targets[] = {
        {QStringLiteral("Auto"), SendAcadCommand, 3, QStringLiteral("有効な AutoCAD が見つかりません．")},
        {QStringLiteral("Brics"), SendBricsCommand, 27, QStringLiteral("有効な BricsCAD が見つかりません．")},
        {QStringLiteral("IJ"), SendIjcadCommand, 27, QStringLiteral("有効な IJCAD が見つかりません．")},
    };
    for (const CommandTarget& target : targets)
        if (caption.contains(target.captionPart))
            return &target;
    return nullptr;
}

void typeCommand(CadJob& job, const CommandTarget& target, const QString& text, Then<bool> then)
{
    // Copied out of target, since the callbacks run after this function has returned.
    const auto send = target.send;
    send(job, QString(QChar(target.cancel)), [&job, send, text, then](bool found) {
        if (!found)
            return then(false);
        // Only the first send decides the result; that of the second is ignored.
        job.after(kCancelSettleMs, [&job, send, text, then] { send(job, text, [then](bool) { then(true); }); });
    });
}

} // namespace cad
