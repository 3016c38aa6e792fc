// The thumbnail grid: the drawings of the current folder, 30 to a page,
// paged by the buttons (with auto-repeat), the wheel and ComboBox3.
#include "kestrelmainform.h"

#include "library/folderscan.h"
#include "library/paging.h"
#include "platform/events.h"

#include <QCursor>
#include <QFileInfo>

// Lists the current folder, sorts it and shows its first page. Events are handled between names,
// so g_cmb2Busy keeps ComboBox2Change from starting a second listing inside this one; it sets
// m_cmb2Pending instead, and the loop runs again.
void TKestrelMainForm::makeDwgImages()
{
    do {
        m_cmb2Pending = false;
        // Read anew in each round: a change of the top folder during the last round raised the
        // number, and the repeated round must run under the new one or it would be stale from the
        // start.
        const unsigned generation = m_scanGeneration;
        g_cmb2Busy = true;
        ComboBox3->clear();
        dxfNameSL.clear();
        g_dxfTop = 0;
        g_ImgUpNG = true;
        g_ImgDnNG = true;

        const QString folder = currentFolderPath();
        bool stale = false;
        // A folder that doesn't exist leaves the list empty, and fillSlots then blanks the whole
        // page.
        if (QFileInfo(folder).isDir()) {
            g_dxfPath = folder;
            const QStringList names = listDrawings(folder, g_dxfExt);
            for (const QString& name : names) {
                dxfNameSL.append(name);
                platform::pumpEvents();
                if ((stale = scanStale(generation)))
                    break;
            }
            if (!stale) {
                sortNames(dxfNameSL);
                ComboBox3->addItems(dxfNameSL);
                if (!dxfNameSL.isEmpty())
                    ComboBox3->setCurrentIndex(0);
            }
        }
        if (!stale) {
            fillSlots();
            updatePageState();
        }
        // Cleared before the loop test. After FormDestroy a pending request is dropped, so no
        // listing starts for a window that is going away.
        g_cmb2Busy = false;
    } while (m_cmb2Pending && !m_destroyed);
}

// Slot i shows drawing g_dxfTop + i, or stays black past the end of the list.
void TKestrelMainForm::fillSlots()
{
    for (int i = 0; i < kSlotCount; ++i) {
        platform::ImageBox* image = ImgAry[i];
        const int index = g_dxfTop + i;
        if (index < dxfNameSL.size()) {
            const QString name = dxfNameSL[index];
            image->setHint(name);
            // The two parts are joined as they are, so g_dxfPath has to end with a slash.
            setDwgImage(g_dxfPath + name, image);
        } else {
            image->setHint(QString());
            image->fill(Qt::black);
        }
    }
}

// Must follow each change of g_dxfTop or of the list. g_ImgDnNG bars paging back, g_ImgUpNG paging
// forward. With 65 drawings and pages of 30, top 30 still allows a step forward (60 < 65), while
// top 60 does not (90 >= 65).
void TKestrelMainForm::updatePageState()
{
    const int count = static_cast<int>(dxfNameSL.size());
    g_pageCount = pageCountOf(count);
    Label1->setText(pageLabel(g_dxfTop, g_pageCount));
    g_ImgDnNG = g_dxfTop < kPageSize;
    g_ImgUpNG = g_dxfTop + kPageSize >= count;
}

// Here "up" means forward in the list. A step is taken only if the page it leads to exists, so
// g_dxfTop moves by whole pages and never leaves the list; without a step nothing is drawn again.
// g_ImgBusy holds off the wheel and the timer meanwhile.
void TKestrelMainForm::dwgImageUp(bool upFlag)
{
    g_ImgBusy = true;
    const int before = g_dxfTop;
    const int count = static_cast<int>(dxfNameSL.size());
    if (upFlag) {
        if (g_dxfTop + kPageSize < count)
            g_dxfTop += kPageSize;
    } else if (g_dxfTop >= kPageSize) {
        g_dxfTop -= kPageSize;
    }
    if (g_dxfTop != before) {
        fillSlots();
        updatePageState();
        if (g_dxfTop < ComboBox3->count())
            ComboBox3->setCurrentIndex(g_dxfTop);
    }
    g_ImgBusy = false;
    platform::pumpEvents();
}

// Only arms the repeat. The first page is turned by the first tick, or by the release if that
// comes sooner.
void TKestrelMainForm::startAutoRepeat(int mode)
{
    Edit1->clear();
    CMDMODE = mode;
    m_repeatTicked = false;
    Timer1->start();
}

void TKestrelMainForm::stopAutoRepeat()
{
    CMDMODE = CMDMODE_IDLE;
    Timer1->stop();
}

// A button released before the first tick (an ordinary click) pages once.
void TKestrelMainForm::releaseAutoRepeat()
{
    // This has to come before stopAutoRepeat, which resets CMDMODE; in the idle mode Timer1Timer
    // returns without paging.
    if (!m_repeatTicked)
        Timer1Timer();
    stopAutoRepeat();
}

void TKestrelMainForm::SpeedButton3MouseDown() { startAutoRepeat(CMDMODE_BACKWARD); }
void TKestrelMainForm::SpeedButton3MouseUp() { releaseAutoRepeat(); }
void TKestrelMainForm::SpeedButton4MouseDown() { startAutoRepeat(CMDMODE_FORWARD); }
void TKestrelMainForm::SpeedButton4MouseUp() { releaseAutoRepeat(); }

// One page per tick while a paging button is held; the repeat ends by itself
// at the end of the list.
void TKestrelMainForm::Timer1Timer()
{
    if (CMDMODE != CMDMODE_FORWARD && CMDMODE != CMDMODE_BACKWARD)
        return;
    m_repeatTicked = true;
    const bool forward = CMDMODE == CMDMODE_FORWARD;
    // A reference and not a copy: dwgImageUp changes the flag through updatePageState, and the
    // test below must see the state of the new page to stop the repeat there.
    const bool& atEnd = forward ? g_ImgUpNG : g_ImgDnNG;
    if (!atEnd && !g_ImgBusy)
        dwgImageUp(forward);
    if (atEnd)
        stopAutoRepeat();
}

// The result tells whether the pointer was over the grid, not whether a page was turned: at either
// end of the list it is still true. The grid's area is measured from the corner of the first slot.
bool TKestrelMainForm::FormMouseWheel(const QPoint& globalPos, bool down)
{
    const QPoint at = ImgAry[0]->mapFromGlobal(globalPos);
    const bool overGrid =
        at.x() >= 0 && at.y() >= 0 && at.x() < Shape1->width() && at.y() < Shape1->height();
    if (!overGrid)
        return false;
    if (down) {
        if (!g_ImgUpNG && !g_ImgBusy)
            dwgImageUp(true);
    } else if (!g_ImgDnNG && !g_ImgBusy) {
        dwgImageUp(false);
    }
    return true;
}

// The chosen drawing's slot is flattened, its page shown, and the pointer
// carried to it when the choice was made from the opened list.
void TKestrelMainForm::ComboBox3Change()
{
    Edit1->clear();
    Shape1->setBrushColor(Qt::yellow);
    const int k = ComboBox3->currentIndex();
    if (k >= 0) {
        // With 30 slots, drawing 64 sits in slot 4 of the page that starts at 60.
        const int s = k % kSlotCount;
        for (int i = 0; i < kSlotCount; ++i)
            if (i != s && PnlAry[i]->bevelOuter() != platform::BevelPanel::Bevel::Raised)
                PnlAry[i]->setBevelOuter(platform::BevelPanel::Bevel::Raised);
        PnlAry[s]->setBevelOuter(platform::BevelPanel::Bevel::None);
        const QPoint pointer = ComboBox3->mapFromGlobal(QCursor::pos());
        // A pointer within the closed box, less its border, means the choice was made there, and
        // the pointer stays where it is. Anywhere else it is carried to the slot.
        const QRect inner(1, 1, ComboBox3->width() - 3, ComboBox3->height() - 3);
        if (!inner.contains(pointer))
            QCursor::setPos(PnlAry[s]->mapToGlobal(PnlAry[s]->rect().center()));
        if (pageTopOf(k) != g_dxfTop) {
            g_dxfTop = pageTopOf(k);
            fillSlots();
            updatePageState();
        }
    }
    // Lets the yellow background be painted before it turns cyan again.
    platform::pumpEvents();
    Shape1->setBrushColor(Qt::cyan);
}
