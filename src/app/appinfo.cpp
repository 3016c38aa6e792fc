/*
 * Puts the running Qt library's version, from qVersion(), into the caption.
 */
#include "appinfo.h"

namespace appinfo {

QString aboutLine()
{
    return QStringLiteral("Tessaline — DWG 図面ライブラリ ブラウザ (Qt %1)").arg(QLatin1String(qVersion()));
}

} // namespace appinfo
