#pragma once
// How a query meets the index: words of three characters or more go to the
// full-text index (trigram tokens match any part of a name or description);
// shorter words, such as one or two CJK characters, are looked for as plain
// substrings among the rows left. Every candidate is checked and scored here.
#include <QString>
#include <QStringList>

namespace search {

// Words shorter than three characters (code points) cannot use trigrams.
bool isShortTerm(const QString& term);

// The full-text query holding every long term as a quoted string; empty
// when there is none.
QString ftsQuery(const QStringList& terms);

// The rank of a drawing for the terms of a query (all in matching form):
// -1 unless every term is part of the name or the description; else higher
// for a name equal to the whole query, for terms in the name, and for terms
// at the name's start.
int matchScore(const QStringList& terms, const QString& name, const QString& description);

} // namespace search
