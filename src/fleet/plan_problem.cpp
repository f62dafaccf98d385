/*
 * Turns plan problems into text in one language and proposes a known name for a mistyped one.
 * Closest picks that name by edit distance, and DidYouMean wraps a suggestion in a phrase to
 * append to a message.
 */
#include "fleet/plan_problem.h"

#include <QDir>
#include <algorithm>

namespace xiema {

namespace {

// Levenshtein distance kept in a single row: row[j] holds the previous row's value until it is
// overwritten, and diagonal saves the one up and to the left.
int EditDistance(const QString &a, const QString &b)
{
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

QStringList ChineseTexts(const QList<PlanProblem> &problems)
{
    QStringList texts;
    for (const PlanProblem &p : problems)
        texts << p.chinese();
    return texts;
}

QStringList EnglishTexts(const QList<PlanProblem> &problems)
{
    QStringList texts;
    for (const PlanProblem &p : problems)
        texts << p.english();
    return texts;
}

QString Closest(const QString &name, const QStringList &known)
{
    for (const QString &k : known) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    QString best;
    // Starting at 3 admits at most two edits. The test against k.size() stops a two-letter name
    // from matching with both letters replaced. On a tie the earlier known name stays.
    int bestDistance = 3;
    for (const QString &k : known) {
        const int d = EditDistance(name.toLower(), k);
        if (d < bestDistance && d < k.size()) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

Message DidYouMean(const QString &suggestion, const QString &format)
{
    if (suggestion.isEmpty())
        return {};
    const QString meant = format.arg(suggestion);
    return {QStringLiteral(",是不是 %1?").arg(meant), QStringLiteral("; did you mean %1?").arg(meant)};
}

} // namespace xiema
