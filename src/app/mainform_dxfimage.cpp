// The main window's DXF thumbnail builder: the drawing goes into the
// program's drawing store, and the reader's reports are this window's boxes.
#include "library/drawingstore.h"
#include "library/dxfimage.h"
#include "app/kestrelmainform.h"

bool TKestrelMainForm::makeDxfImage(const QString& dxfName, QImage& resbmp)
{
    return app::makeDxfImage(app::drawingStore(), dxfName, resbmp, &m_dxfReports);
}
