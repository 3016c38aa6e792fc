/*
 * Turns a page's first drawing index into its label: top 60 of 4 pages gives "3 / 4".
 */
#include "paging.h"

QString pageLabel(int top, int pageCount)
{
    if (pageCount == 0)
        return QStringLiteral("0 / 0");
    return QStringLiteral("%1 / %2").arg(top / kPageSize + 1).arg(pageCount);
}
