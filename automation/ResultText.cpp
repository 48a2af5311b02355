#include "automation/ResultText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace automation::text {

QString unquote(const QString &json) { return json.size() < 2 ? QString() : json.mid(1, json.size() - 2); }

QString trimSpacesAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

int find(const QString &text, const QString &what, int from)
{
    if (from <= 0 || from > text.size())
        return 0;
    const qsizetype at = text.indexOf(what, from - 1);
    return at < 0 ? 0 : int(at + 1);
}

QString range(const QString &text, int x, int y)
{
    x = std::max(x, 1);
    y = int(std::min<qsizetype>(y, text.size()));
    return y < x ? QString() : text.mid(x - 1, y - x + 1);
}

std::optional<qint64> countValue(const QString &text)
{
    // NFKC makes full-width digits, commas and signs plain.
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    int digits = 0;      // in the group under way
    bool grouped = false;
    const auto add = [&value](char16_t c) {
        const qint64 d = c - u'0';
        value = value > (std::numeric_limits<qint64>::max() - d) / 10 ? std::numeric_limits<qint64>::max() : value * 10 + d;
    };
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            add(c);
            ++digits;
        } else if (c == u',') {
            // Groups of three after a first group of one to three digits.
            if (digits == 0 || digits > 3 || (grouped && digits != 3))
                return std::nullopt;
            grouped = true;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || (grouped && digits != 3))
        return std::nullopt;
    return negative ? -value : value;
}

PagerCount pagerCount(const QString &json, const QString &unit, int max)
{
    const int a = find(json, QStringLiteral("共"));
    if (a == 0)
        return {};
    const int b = find(json, unit);
    if (b == 0)
        return {PagerCount::Status::Unreadable};
    const std::optional<qint64> count = countValue(range(json, a + 1, b - 1));
    if (!count)
        return {PagerCount::Status::Unreadable};
    if (*count < 0 || *count > max)
        return {PagerCount::Status::OutOfRange};
    return {PagerCount::Status::Count, int(*count)};
}

std::optional<PagerRange> pagerRange(const QString &pagerJson)
{
    // The range comes first ("11 - 20 共 25 條"), after the JSON text's opening quote: the text up
    // to the first "-" and from there up to 共 or a blank after the second number.
    QString text = pagerJson.startsWith(QLatin1Char('"')) ? pagerJson.mid(1) : pagerJson;
    const qsizetype total = text.indexOf(QStringLiteral("共"));
    if (total >= 0)
        text.truncate(total);
    text = text.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression shape(QStringLiteral("^\\s*([0-9][0-9,]*)\\s*-\\s*([0-9][0-9,]*)(\\s|$)"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<qint64> from = countValue(m.captured(1));
    const std::optional<qint64> to = countValue(m.captured(2));
    if (!from || !to)
        return std::nullopt;
    return PagerRange{*from, *to};
}

int rowsPerPage(const QString &pagerJson, int total, int designed)
{
    const std::optional<PagerRange> shown = pagerRange(pagerJson);
    if (!shown)
        return designed;
    const qint64 from = shown->from;
    const qint64 to = shown->to;
    if (from < 1 || to < from || to - from >= std::numeric_limits<int>::max())
        return designed;
    // A full page (more rows follow it), or the first page holding them all.
    if (to < total || from == 1)
        return int(to - from + 1);
    return designed; // the last of several pages may be short
}

QStringList splitCells(const QString &row) { return row.split(kCellSeparator); }

namespace {

bool isJsonBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The end (one past it) of the value that starts at begin: a string up to its closing quote, an
// array or object up to its matching bracket, anything else up to the next comma, bracket or
// blank. -1 when the text ends first or the brackets do not match.
qsizetype valueEnd(const QString &json, qsizetype begin)
{
    QString open; // the closing brackets still owed, innermost last
    bool inString = false;
    for (qsizetype i = begin; i < json.size(); ++i) {
        const QChar c = json.at(i);
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            if (!inString && open.isEmpty())
                return i + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            open += c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('}');
        } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (open.isEmpty())
                return i == begin ? -1 : i; // the array's own end after a bare value
            if (open.back() != c)
                return -1;
            open.chop(1);
            if (open.isEmpty())
                return i + 1;
        } else if (open.isEmpty() && (c == QLatin1Char(',') || isJsonBlank(c))) {
            return i == begin ? -1 : i;
        }
    }
    return -1;
}

} // namespace

std::optional<QString> decodedString(const QString &json)
{
    const QJsonArray decoded = QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8()).array();
    if (decoded.size() != 1 || !decoded.at(0).isString())
        return std::nullopt;
    return decoded.at(0).toString();
}

namespace {

// The items of a JSON array, or the members of an object (their names decoded into names), as
// they stand in its text.
std::optional<QStringList> containerItems(const QString &json, QChar open, QChar close, QStringList *names)
{
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < json.size() && isJsonBlank(json.at(i)))
            ++i;
    };
    skipBlanks();
    if (i >= json.size() || json.at(i) != open)
        return std::nullopt;
    ++i;
    QStringList items;
    skipBlanks();
    if (i < json.size() && json.at(i) == close) {
        ++i;
    } else {
        for (;;) {
            skipBlanks();
            if (names) {
                // "name": before the member's value
                if (i >= json.size() || json.at(i) != QLatin1Char('"'))
                    return std::nullopt;
                const qsizetype nameEnd = valueEnd(json, i);
                if (nameEnd < 0)
                    return std::nullopt;
                const std::optional<QString> name = decodedString(json.mid(i, nameEnd - i));
                if (!name)
                    return std::nullopt;
                names->append(*name);
                i = nameEnd;
                skipBlanks();
                if (i >= json.size() || json.at(i) != QLatin1Char(':'))
                    return std::nullopt;
                ++i;
                skipBlanks();
            }
            const qsizetype end = i < json.size() ? valueEnd(json, i) : -1;
            if (end < 0)
                return std::nullopt;
            items << json.mid(i, end - i);
            i = end;
            skipBlanks();
            if (i >= json.size())
                return std::nullopt;
            if (json.at(i) == close) {
                ++i;
                break;
            }
            if (json.at(i) != QLatin1Char(','))
                return std::nullopt;
            ++i;
        }
    }
    skipBlanks();
    if (i != json.size())
        return std::nullopt;
    return items;
}

} // namespace

std::optional<QStringList> arrayItems(const QString &json)
{
    return containerItems(json, QLatin1Char('['), QLatin1Char(']'), nullptr);
}

std::optional<QHash<QString, QString>> objectFields(const QString &json)
{
    QStringList names;
    const std::optional<QStringList> values = containerItems(json, QLatin1Char('{'), QLatin1Char('}'), &names);
    if (!values)
        return std::nullopt;
    QHash<QString, QString> fields;
    for (qsizetype i = 0; i < names.size(); ++i)
        fields.insert(names.at(i), values->at(i));
    return fields;
}

} // namespace automation::text
