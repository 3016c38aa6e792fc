#include "search/matching.h"

namespace search {

bool isShortTerm(const QString& term) { return term.toUcs4().size() < 3; }

namespace {

// The terms, short or long ones, each in double quotes (inner quotes doubled)
// and joined by blanks: every one of them must match.
QString quotedTerms(const QStringList& terms, bool shortOnes)
{
    QStringList quoted;
    for (const QString& term : terms)
        if (isShortTerm(term) == shortOnes)
            quoted.append(u'"' + QString(term).replace(u'"', QLatin1String("\"\"")) + u'"');
    return quoted.join(u' ');
}

} // namespace

QString ftsQuery(const QStringList& terms) { return quotedTerms(terms, false); }

QString charGramQuery(const QStringList& terms) { return quotedTerms(terms, true); }

QString scoreSql(int termCount, int first)
{
    QString sql = QStringLiteral("(CASE WHEN d.norm_name = ?%1 THEN 100 ELSE 0 END").arg(first + termCount);
    for (int i = 0; i < termCount; ++i)
        sql += QStringLiteral(" + (CASE instr(d.norm_name, ?%1) WHEN 0 THEN 1 WHEN 1 THEN 6 ELSE 4 END)")
                   .arg(first + i);
    return sql + u')';
}

} // namespace search
