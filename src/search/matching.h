#pragma once
// How a query meets the index: words of three characters or more go to the
// full-text index (trigram tokens match any part of a name or description);
// shorter words, such as one or two CJK characters, go to the character-level
// index beside it (chargrams.h), which holds every character and every pair of
// neighbours. Matches are ranked by where their words are.
#include <QString>
#include <QStringList>

namespace search {

// Words shorter than three characters (code points) cannot use trigrams.
bool isShortTerm(const QString& term);

// The full-text query holding every long term as a quoted string; empty
// when there is none.
QString ftsQuery(const QStringList& terms);

// The query of the character-level index holding every short term as one
// quoted token; empty when there is none.
QString charGramQuery(const QStringList& terms);

// The rank of a drawing as an SQL expression over the column norm_name of
// the drawings row named d, for terms bound from parameter ?first on (one
// parameter per term, then the whole query): 100 for a name equal to the
// whole query, and per term 6 when the name starts with it, 4 when the name
// holds it, 1 when only the description does.
QString scoreSql(int termCount, int first);

} // namespace search
