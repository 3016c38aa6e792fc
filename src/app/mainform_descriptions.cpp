// Descriptions of the drawing under the pointer and the description file.
#include "kestrelmainform.h"

void TKestrelMainForm::Image1MouseMove(platform::ImageBox* sender, Qt::KeyboardModifiers shift,
                                       int x, int y)
{
    Q_UNUSED(sender);
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
}

void TKestrelMainForm::N8Click() {}
