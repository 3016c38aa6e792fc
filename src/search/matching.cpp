#include "search/matching.h"

namespace search {

bool isShortTerm(const QString& term) { return term.toUcs4().size() < 3; }

QString ftsQuery(const QStringList& terms)
{
    QStringList quoted;
    for (const QString& term : terms)
        if (!isShortTerm(term))
            quoted.append(u'"' + QString(term).replace(u'"', QLatin1String("\"\"")) + u'"');
    return quoted.join(u' ');
}

int matchScore(const QStringList& terms, const QString& name, const QString& description)
{
    if (terms.isEmpty())
        return -1;
    int score = 0;
    for (const QString& term : terms) {
        if (name.startsWith(term))
            score += 6;
        else if (name.contains(term))
            score += 4;
        else if (description.contains(term))
            score += 1;
        else
            return -1;
    }
    if (name == terms.join(u' '))
        score += 100;
    return score;
}

} // namespace search
