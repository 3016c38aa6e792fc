/*
 * Takes the size option, in any of its three spellings, out of a command's arguments and leaves
 * the rest in order.
 */
#include "options.h"

std::optional<QString> takeSizeOption(QStringList& args, QString& error)
{
    std::optional<QString> value;
    // i advances only past kept arguments, since a removal moves the next one to i. The last size
    // given wins.
    for (qsizetype i = 0; i < args.size();) {
        const QString arg = args[i];
        if (arg.startsWith(QLatin1String("--size="))) {
            value = arg.mid(7);
            args.removeAt(i);
        } else if (arg == QLatin1String("-s") || arg == QLatin1String("--size")) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(arg);
                return std::nullopt;
            }
            value = args[i + 1];
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    return value;
}
