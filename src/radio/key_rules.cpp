/*
 * Decides, one keystroke at a time, whether an edit field takes the key and whether the focus
 * moves on. FilterKey holds the order of the tests, and Typable replays a whole text through it.
 * Nothing is kept between calls.
 */
#include "radio/key_rules.h"

#include "link/gbk.h"

namespace xiema {

namespace {

// Text that GBK cannot carry is measured in UTF-8 instead, so the limit still applies to it.
qsizetype Bytes(const QString &text)
{
    const qsizetype n = GbkLength(text);
    return n >= 0 ? n : text.toUtf8().size();
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool IsLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool Admitted(const KeyRule &rule, QChar c)
{
    switch (rule.admits) {
    case KeyRule::Admits::Digits:
        return IsDigit(c);
    case KeyRule::Admits::DigitsAndLetters:
        return IsDigit(c) || IsLetter(c);
    case KeyRule::Admits::Any:
        return true;
    }
    return false;
}

bool InSelectionSet(const KeyRule &rule, QChar c)
{
    return c == KeyBackspace || c == KeyEnter || IsDigit(c) || (rule.selectionTakesDot && c == u'.')
           || (rule.selectionTakesLetters && IsLetter(c));
}

} // namespace

KeyVerdict FilterKey(const KeyRule &rule, const QString &text, const QString &selected, QChar key)
{
    const qsizetype selectedBytes = Bytes(selected);
    // The selection is judged before the limit: with "192" selected in a full octet, a typed digit
    // would otherwise be refused.
    if (rule.selection != KeyRule::Selection::None && selectedBytes >= rule.selectionFrom
        && selectedBytes <= rule.selectionTo) {
        if (rule.selection == KeyRule::Selection::Open || InSelectionSet(rule, key))
            return {key};
        // A key outside the set becomes Backspace here, not 0.
        return {QChar(KeyBackspace)};
    }
    if (key == KeyBackspace)
        return {key};
    if (key == KeyEnter && rule.enter != KeyRule::Enter::Ordinary)
        return {key, rule.enter == KeyRule::Enter::MovesAndPasses};
    if (key == u'.' && rule.dot != KeyRule::Dot::Ordinary)
        return {QChar(0), rule.dot == KeyRule::Dot::RefusedAndMoves};
    if (Admitted(rule, key)) {
        // The length before the key counts, so the focus moves on the key after the one that
        // filled the field.
        if (Bytes(text) >= rule.limit)
            return {QChar(0), rule.movesAtLimit};
        return {key};
    }
    return {QChar(0)};
}

OctetCheck CheckOctetOnKeyUp(const QString &text)
{
    // Shorter parts may still grow: "25" gives Nothing, "192" MoveOn and "256" OutOfRange.
    if (text.size() != 3)
        return OctetCheck::Nothing;
    bool number = false;
    const int value = text.toInt(&number, 10);
    if (!number)
        return OctetCheck::NotANumber;
    return value <= 255 ? OctetCheck::MoveOn : OctetCheck::OutOfRange;
}

bool Typable(const KeyRule &rule, const QString &text)
{
    QString typed;
    for (const QChar c : text) {
        const KeyVerdict verdict = FilterKey(rule, typed, QString(), c);
        // FilterKey lets Backspace and Enter through as keys, so control characters need their own
        // test here.
        if (verdict.key != c || c.unicode() < 0x20)
            return false;
        typed += c;
    }
    return typed == text;
}

} // namespace xiema
