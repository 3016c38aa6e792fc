#pragma once
// The text the index matches on: Unicode NFKC with case folding, so that
// full-width and half-width forms, half-width kana and letter case all meet
// ("ＤＮ５０" and "dn50", "ﾊﾞﾙﾌﾞ" and "バルブ"), and every run of white space
// (the ideographic space included) is one ASCII space.
#include <QString>
#include <QStringList>

namespace search {

// text in the index's matching form.
QString normalizeForSearch(QStringView text);

// The words of a query in matching form: split at white space, each word
// once, in the order typed. Empty for a blank query.
QStringList queryTerms(QStringView query);

} // namespace search
