// Descriptions of the drawing under the pointer and the description file.
#include "kestrelmainform.h"

#include "app/appinfo.h"
#include "library/hintfile.h"
#include "platform/dialogs.h"
#include "platform/editor.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace {

using Bevel = platform::BevelPanel::Bevel;

// The slot of an image named "Image1".."Image30": 0..29, or -1.
int slotOf(const QObject* image)
{
    const QString name = image ? image->objectName() : QString();
    if (!name.startsWith(QLatin1String("Image")))
        return -1;
    // Example: "Image30" gives 30 and so slot 29. "Image" alone or "Image31" gives -1, which keeps
    // callers from indexing PnlAry out of range.
    bool ok = false;
    const int n = name.mid(5).toInt(&ok);
    return ok && n >= 1 && n <= TKestrelMainForm::kSlotCount ? n - 1 : -1;
}

} // namespace

// The bevel of a slot's panel doubles as the record of where the pointer is: None marks the slot
// it is in. Moves within that slot therefore stop before the description file is read again.
void TKestrelMainForm::Image1MouseMove(platform::ImageBox* sender, Qt::KeyboardModifiers shift,
                                       int x, int y)
{
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
    const int s = slotOf(sender);
    if (s < 0)
        return;
    // An empty hint marks a slot without a drawing.
    const bool holdsDrawing = !sender->hint().isEmpty();
    const bool entered = holdsDrawing && PnlAry[s]->bevelOuter() != Bevel::None;
    if (entered)
        PnlAry[s]->setBevelOuter(Bevel::None);
    // Raises the slot the pointer left, and also the current one when it is empty, so that coming
    // back to a slot counts as a new entry.
    for (int i = 0; i < kSlotCount; ++i)
        if ((i != s || !holdsDrawing) && PnlAry[i]->bevelOuter() != Bevel::Raised)
            PnlAry[i]->setBevelOuter(Bevel::Raised);
    // With g_dxfTop at 30, slot 4 selects drawing 34. An index past the end of the list clears the
    // selection instead. This must come before the lookup below, which reads the drawing's name
    // from ComboBox3.
    const int index = g_dxfTop + s;
    ComboBox3->setCurrentIndex(index < ComboBox3->count() ? index : -1);

    if (!holdsDrawing) {
        if (!Edit1->text().isEmpty())
            Edit1->clear();
        return;
    }
    if (!entered)
        return;
    if (showSearchHint(index))
        return;

    const QString folder = currentFolderPath();
    const QString drawing = ComboBox3->currentText();
    bool described = false;
    const QString hintFile = app::hintFilePath(folder);
    if (QFileInfo::exists(hintFile)) {
        platform::TextContent content;
        // After a failed read, described stays false, so the time stamp is still shown after the
        // error box.
        if (!platform::readTextFile(hintFile, content)) {
            platform::dialogs().error(this, appinfo::applicationTitle(),
                                      QStringLiteral("ファイル %1 を開けません。").arg(hintFile));
        } else if (const auto text = app::findDescription(content.lines, app::drawingKey(drawing))) {
            // An entry with empty text also counts as described: the status line is left as it is
            // and gets no time stamp.
            described = true;
            if (!text->isEmpty())
                Edit1->setText(*text);
        }
    }
    const QFileInfo file(folder + drawing);
    // Without the test for an empty name, the path would be the folder itself, which exists()
    // accepts.
    if (!described && !drawing.isEmpty() && file.exists())
        Edit1->setText(app::statusTimeStamp(file.lastModified()) + drawing);
}

void TKestrelMainForm::N8Click()
{
    if (ComboBox1->currentText().isEmpty())
        return; // no folder is shown
    const QString path = app::hintFilePath(currentFolderPath());
    QStringList drawings;
    for (int i = 0; i < ComboBox3->count(); ++i)
        drawings << ComboBox3->itemText(i);
    const auto confirm = [this] {
        return platform::dialogs().question(
            this, appinfo::applicationTitle(),
            QStringLiteral("説明ファイル KestrelHint.txt のたたき台を作成しますか？"));
    };
    // The question is handed over as a callback, so whether to ask is decided inside
    // makeOrUpdateHintFile.
    switch (app::makeOrUpdateHintFile(path, drawings, confirm)) {
    case app::HintFileOutcome::Updated:
    case app::HintFileOutcome::Created:
        if (!platform::editor().open(path))
            platform::dialogs().error(this, appinfo::applicationTitle(),
                                      QStringLiteral("ファイル %1 を開くエディタを起動できません。").arg(path));
        break;
    case app::HintFileOutcome::ReadFailed:
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("ファイル %1 を開けません。").arg(path));
        break;
    case app::HintFileOutcome::WriteFailed:
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("ファイル %1 を作成できません。").arg(path));
        break;
    // Nothing was written, so no editor opens and no message appears.
    case app::HintFileOutcome::Declined:
    case app::HintFileOutcome::NoDrawings:
        break;
    }
}
