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
    // A place said the same in both languages, or none.
    PlanProblem(const QString &place, Message problem) : where(SamePlace(place)), what(std::move(problem)) {}
    PlanProblem(Message place, Message problem) : where(std::move(place)), what(std::move(problem)) {}

    // "profile.ini:3:7", "rows.xlsx:Sheet1!C5", "rows.csv: 第 5 行, 终端ID" (rows.csv: row 5, 终端ID), a part
    // of the window ("主要设置"), or empty.
    Message where;
    Message what;

    QString chinese() const { return where.zh.isEmpty() ? what.zh : where.zh + QStringLiteral(": ") + what.zh; }
    QString english() const { return where.en.isEmpty() ? what.en : where.en + QStringLiteral(": ") + what.en; }
};

QStringList ChineseTexts(const QList<PlanProblem> &problems);
QStringList EnglishTexts(const QList<PlanProblem> &problems);


// The known name the dealer most likely meant: the same in other letter case, else one a typo or
// two away; empty when none is close.
QString Closest(const QString &name, const QStringList &known);
// ",是不是 …?" ("; did you mean …?") for a suggestion, nothing without one.
Message DidYouMean(const QString &suggestion, const QString &format = QStringLiteral("%1"));

} // namespace xiema
