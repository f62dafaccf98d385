#include "sheets/number_format.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace xiema {

namespace {

// The code without its quoted literals, escaped characters and bracketed parts ([Red], [$-804]),
// in lower case: what is left says what kind of format it is.
QString Bare(const QString &code)
{
    QString bare;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype k = 0; k < code.size(); ++k) {
        const QChar ch = code[k];
        if (quoted) {
            quoted = ch != u'"';
        } else if (bracket) {
            bracket = ch != u']';
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u'[') {
            bracket = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++k; // an escaped character, or a space or fill as wide as the next one
        } else {
            bare += ch.toLower();
        }
    }
    return bare;
}

bool IsDateCode(const QString &bare)
{
    // "e" of "0.00E+00" is no date part; "General" holds an "e" too.
    for (const QChar ch : bare) {
        if (ch == u'y' || ch == u'd' || ch == u'h' || ch == u's' || ch == u'm' || ch == u'\u5e74' || ch == u'\u65e5')
            return bare != QLatin1String("general");
    }
    return false;
}

QString ShowDate(double serial, const QString &bare, bool date1904)
{
    if (serial < 0 || serial > 2958465)
        return {};
    // The 1900 system counts a 29 February 1900 that never was: day 60 and before are one day off.
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const qint64 days = qint64(std::floor(serial));
    const qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    const QDateTime at(epoch.addDays(days), QTime(0, 0).addSecs(int(seconds)));
    const bool hasDate = bare.contains(u'y') || bare.contains(u'd') || bare.contains(u'\u5e74')
                         || (bare.contains(u'm') && !bare.contains(u'h') && !bare.contains(u's'));
    const bool hasTime = bare.contains(u'h') || bare.contains(u's');
    QString shown;
    if (hasDate)
        shown = at.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (hasTime)
        shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + at.time().toString(QStringLiteral("HH:mm:ss"));
    return shown;
}

int Decimals(const QString &bare)
{
    const qsizetype dot = bare.indexOf(u'.');
    if (dot < 0)
        return 0;
    int n = 0;
    for (qsizetype k = dot + 1; k < bare.size() && (bare[k] == u'0' || bare[k] == u'#' || bare[k] == u'?'); ++k)
        ++n;
    return n;
}

// An integer format with text of its own around the digits ("ID"0000, \N000): as it shows, for the
// dealer to recognise; empty for any other format or a number that is not an integer.
QString WithLiterals(const QString &code, double number, bool integer)
{
    if (!integer || number < 0 || code.contains(u';'))
        return {};
    QString before;
    QString after;
    int zeros = 0;
    bool digits = false;
    bool quoted = false;
    for (qsizetype k = 0; k < code.size(); ++k) {
        const QChar ch = code[k];
        QString &literal = digits ? after : before;
        if (quoted) {
            if (ch == u'"')
                quoted = false;
            else
                literal += ch;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u'\\' && k + 1 < code.size()) {
            literal += code[++k];
        } else if ((ch == u'0' || ch == u'#') && (!digits || after.isEmpty())) {
            digits = true;
            zeros += ch == u'0' ? 1 : 0;
        } else {
            return {};
        }
    }
    if (!digits || (before.isEmpty() && after.isEmpty()))
        return {};
    return before + QString::number(qint64(number)).rightJustified(zeros, u'0') + after;
}

} // namespace

QString BuiltinNumberFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    // The ids a Chinese spreadsheet gives its own dates and times.
    case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
        return QStringLiteral("yyyy-mm-dd");
    case 32: case 33: case 55: case 56:
        return QStringLiteral("h:mm:ss");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

bool ShowsIntegersAsDigits(const QString &code)
{
    return code.isEmpty() || code == u"@" || code == u"0" || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

bool IsPlainInteger(QStringView value)
{
    return !value.isEmpty() && value.size() <= 15 && (value.size() == 1 || value.front() != u'0')
           && std::all_of(value.begin(), value.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

ShownNumber ShowNumber(const QString &value, const QString &code, bool date1904)
{
    // Most numbers of a sheet are plain integers (phones, IDs): read without the general parser.
    const QStringView unsigned_ = value.startsWith(u'-') ? QStringView(value).sliced(1) : QStringView(value);
    const bool plainInteger = !unsigned_.isEmpty() && unsigned_.size() <= 15
                              && std::all_of(unsigned_.begin(), unsigned_.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    bool ok = plainInteger;
    double number = 0;
    if (plainInteger) {
        qint64 magnitude = 0;
        for (const QChar ch : unsigned_)
            magnitude = magnitude * 10 + (ch.unicode() - u'0');
        number = value.startsWith(u'-') ? -double(magnitude) : double(magnitude);
    } else {
        number = value.trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return {false, value};
    // Integers up to 15 digits are held exactly; beyond, a spreadsheet rounds what it shows.
    const bool integer = std::fabs(number) < 1e15 && number == std::floor(number);
    // The value's own text when it is already the integer's digits: no copy is made.
    const bool asDigits = IsPlainInteger(value);
    const QString digits = !integer ? QString() : asDigits ? value : QString::number(qint64(number));
    static const QRegularExpression zeros(QStringLiteral("^0+$"));
    const bool general = code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    // General shows what fits a column of the standard width: up to eleven digits, beyond that in
    // scientific form with three of them (138000011112 as 1.38E+11).
    if (general && std::fabs(number) >= 1e11)
        return {false, QString::number(number, 'E', 2)};
    if (general && !integer)
        return {false, QString::number(number, 'g', 11)};
    if (ShowsIntegersAsDigits(code))
        return integer ? ShownNumber{true, digits} : ShownNumber{false, QString::number(number, 'g', 15)};
    if (const QString literal = WithLiterals(code, number, integer); !literal.isEmpty())
        return {false, literal};
    if (zeros.match(code).hasMatch()) {
        if (!integer)
            return {false, QString::number(std::llround(number)).rightJustified(code.size(), u'0')};
        const QString magnitude = QString::number(std::llabs(qint64(number))).rightJustified(code.size(), u'0');
        return {true, number < 0 ? u'-' + magnitude : magnitude};
    }
    // Anything else is told as near as it can be, to say what the dealer sees; never certain.
    const QString bare = Bare(code.section(u';', 0, 0));
    if (IsDateCode(bare))
        return {false, ShowDate(number, bare, date1904)};
    if (bare.contains(u'e') && (bare.contains(u"e+") || bare.contains(u"e-")))
        return {false, QString::number(number, 'E', Decimals(bare))};
    if (bare.contains(u'%'))
        return {false, QString::number(number * 100, 'f', Decimals(bare)) + u'%'};
    if (bare.contains(u'/'))
        return {false, QString()};
    const bool plain = !bare.isEmpty() && std::all_of(bare.begin(), bare.end(), [](QChar ch) {
        return ch == u'0' || ch == u'#' || ch == u'.' || ch == u',' || ch == u'?';
    });
    if (plain && !bare.contains(u','))
        return {false, QString::number(number, 'f', Decimals(bare))};
    return {false, QString()};
}

} // namespace xiema
