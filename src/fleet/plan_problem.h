#pragma once
// A problem of a fleet plan: where it is and what it is, in both of the operator's languages, so
// that the window says it in Chinese and the command line in English from one and the same place.
#include "message/message.h"
#include "sheets/file_place.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace xiema {

struct PlanProblem {
    PlanProblem() = default;
    PlanProblem(QString place, Message problem, QString placeZh = QString())
        : where(std::move(place)), what(std::move(problem)), whereZh(std::move(placeZh))
    {}

    // "profile.ini:3:7", "rows.csv:5", a part of the window ("主要设置"), or empty.
    QString where;
    Message what;
    // The same place as the window says it ("rows.csv: 第 5 行, 终端ID"), when it is not `where`.
    QString whereZh;

    QString chinese() const
    {
        const QString &place = whereZh.isEmpty() ? where : whereZh;
        return place.isEmpty() ? what.zh : place + QStringLiteral(": ") + what.zh;
    }
    QString english() const { return where.isEmpty() ? what.en : where + QStringLiteral(": ") + what.en; }
};

QStringList ChineseTexts(const QList<PlanProblem> &problems);
QStringList EnglishTexts(const QList<PlanProblem> &problems);


// The known name the dealer most likely meant: the same in other letter case, else one a typo or
// two away; empty when none is close.
QString Closest(const QString &name, const QStringList &known);
// ",是不是 …?" ("; did you mean …?") for a suggestion, nothing without one.
Message DidYouMean(const QString &suggestion, const QString &format = QStringLiteral("%1"));

} // namespace xiema
