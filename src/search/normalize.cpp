#include "search/normalize.h"

namespace search {

QString normalizeForSearch(QStringView text)
{
    // NFKC first so that compatibility forms fold like their plain letters,
    // then once more after folding, which can leave decomposed sequences.
    const QString folded =
        text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    return folded.normalized(QString::NormalizationForm_KC).simplified();
}

QStringList queryTerms(QStringView query)
{
    QStringList terms;
    for (const QString& word : normalizeForSearch(query).split(u' ', Qt::SkipEmptyParts))
        if (!terms.contains(word))
            terms.append(word);
    return terms;
}

} // namespace search
