#include "paging.h"

QString pageLabel(int top, int pageCount)
{
    return QStringLiteral("%1 / %2").arg(top / kPageSize + 1).arg(pageCount);
}
