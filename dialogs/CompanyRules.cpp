#include "dialogs/CompanyRules.h"

#include "automation/Labels.h"
#include "automation/ResultText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <algorithm>

namespace dialogs::company {

namespace labels = automation::labels;
namespace text = automation::text;

namespace {

namespace page {
// The values table's rows the lookup writes, in the order written, each with its designed row
// and the labels the sites give it.
struct KeyRow {
    const char *key;
    int row;
    QStringList labels;
};
const QList<KeyRow> keyRows = {
    {"CName", 3, {QStringLiteral("廠商中文名稱"), QStringLiteral("中文名稱")}},
    {"EName", 4, {QStringLiteral("廠商英文名稱"), QStringLiteral("英文名稱")}},
    {"Boss", 7, {QStringLiteral("代表人"), QStringLiteral("負責人")}},
    {"CAddress", 5, {QStringLiteral("中文營業地址"), QStringLiteral("中文地址"), QStringLiteral("廠商中文地址")}},
    {"EAddress", 6, {QStringLiteral("英文營業地址"), QStringLiteral("英文地址"), QStringLiteral("廠商英文地址")}},
    {"TelNo1", 8, {QStringLiteral("電話號碼1"), QStringLiteral("電話1")}},
    {"TelNo2", 9, {QStringLiteral("電話號碼2"), QStringLiteral("電話2")}},
    {"FaxNo", 10, {QStringLiteral("傳真號碼"), QStringLiteral("傳真")}},
    {"EMail", 14, {QStringLiteral("電子信箱"), QStringLiteral("電子郵件")}},
};
// The row that says whose values the table shows.
const QStringList numberLabels = {QStringLiteral("統一編號")};
// The labels of the other rows: no value is ever taken from one of them.
const QStringList otherLabels = {
    QStringLiteral("登記現況"),   QStringLiteral("核發日期"),       QStringLiteral("原始登記日期"),   QStringLiteral("原登記日期"),
    QStringLiteral("原中文名稱"), QStringLiteral("廠商原中文名稱"), QStringLiteral("原英文名稱"),     QStringLiteral("廠商原英文名稱"),
    QStringLiteral("網址"),       QStringLiteral("網站"),           QStringLiteral("廠商網址"),       QStringLiteral("進口資格"),
    QStringLiteral("出口資格"),   QStringLiteral("營業項目"),
};
} // namespace page

const QStringList &knownLabels()
{
    static const QStringList all = [] {
        QStringList out = page::numberLabels + page::otherLabels;
        for (const page::KeyRow &row : page::keyRows)
            out += row.labels;
        return out;
    }();
    return all;
}

bool isKnown(const QString &label) { return labels::isOneOf(label, knownLabels()); }

// A JSON string's text, decoded; empty for anything else.
QString decoded(const QString &json)
{
    return QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8()).array().at(0).toString();
}

// A value as written: its text as delivered, quotes dropped, escapes standing, without blanks
// around it; nothing for a cell that is not there.
QString valueOf(const QString &json)
{
    if (json.isEmpty() || json == QLatin1String("null"))
        return QString();
    return text::trimSpacesAndControls(text::unquote(text::trimSpacesAndControls(json)));
}

bool isColon(QChar c) { return c == QLatin1Char(':') || c == QChar(0xFF1A); }

// How one row of the table reads.
struct RowRead {
    enum class Kind { Header, Labelled, Unknown, Mixed } kind = Kind::Header;
    QString label;       // the label as a person reads it (Unknown: the cell where labels stand)
    QString value;       // the value's JSON as delivered (Mixed: none)
    QStringList known;   // Mixed: the known labels it holds
    int labelAt = -1;    // Labelled rows of more than one cell: where the label and the value stand
    int valueAt = -1;
};

RowRead labelled(const QString &label, const QString &value, int labelAt = -1, int valueAt = -1)
{
    return {RowRead::Kind::Labelled, label, value, {}, labelAt, valueAt};
}

RowRead mixed(const QStringList &known) { return {RowRead::Kind::Mixed, known.join(QStringLiteral("／")), {}, known}; }

RowRead readOne(const Row &row, int width)
{
    if (row.isEmpty())
        return {};
    QStringList texts;
    for (const Cell &cell : row)
        texts << decoded(cell.json);
    if (row.size() == 1) {
        // "label：value" in one cell; split where the delivered text has the first colon, which
        // is where the shown text has it (a colon is never escaped), so the value keeps its escapes.
        const std::optional<labels::Labelled> one = labels::leadingLabel(texts.first(), knownLabels());
        const QString &json = row.first().json;
        if (!one || !json.startsWith(QLatin1Char('"')))
            return {};
        if (isKnown(one->value))
            return mixed({one->label, one->value});
        const qsizetype colon = std::find_if(json.cbegin() + 1, json.cend(), isColon) - json.cbegin();
        return labelled(one->label, QLatin1Char('"') + json.mid(colon + 1));
    }
    QList<int> knownAt;
    int columns = 0;
    bool allHeaders = true;
    for (int i = 0; i < row.size(); ++i) {
        if (isKnown(texts.at(i)))
            knownAt << i;
        columns += row.at(i).columns;
        allHeaders = allHeaders && row.at(i).header;
    }
    if (allHeaders && columns >= width && knownAt.isEmpty())
        return {};
    if (knownAt.isEmpty())
        return {RowRead::Kind::Unknown, {}, {}, {}, -1, -1};
    if (knownAt.size() > 1 || knownAt.first() > 1) {
        // A known label where the value should be, two of them, or one where no label stands:
        // which cell is the label the row does not say.
        QStringList known;
        for (const int i : knownAt)
            known << texts.at(i);
        return mixed(known);
    }
    const int labelAt = knownAt.first();
    const int valueAt = labelAt == 0 ? 1 : row.size() > 2 ? 2 : 0;
    return labelled(texts.at(labelAt), row.at(valueAt).json, labelAt, valueAt);
}

QString shown(const QString &label)
{
    const QString s = label.simplified();
    return s.isEmpty() ? QStringLiteral("（空白）") : s;
}

} // namespace

std::optional<QList<Row>> rowsOf(const QString &json)
{
    const std::optional<QStringList> items = text::arrayItems(json);
    if (!items)
        return std::nullopt;
    QList<Row> rows;
    for (const QString &item : *items) {
        const std::optional<QStringList> cells = text::arrayItems(item);
        if (!cells)
            return std::nullopt;
        Row row;
        for (const QString &c : *cells) {
            const std::optional<QHash<QString, QString>> fields = text::objectFields(c);
            if (!fields || !fields->contains(QStringLiteral("text")))
                return std::nullopt;
            const std::optional<int> columns = text::parseWholeNumber(fields->value(QStringLiteral("columns")));
            row.append({fields->value(QStringLiteral("text")), fields->value(QStringLiteral("header")) == QLatin1String("true"),
                        columns && *columns > 0 ? *columns : 1});
        }
        rows.append(row);
    }
    return rows;
}

Reading read(const QList<Row> &rows)
{
    int width = 0;
    for (const Row &row : rows) {
        int columns = 0;
        for (const Cell &cell : row)
            columns += cell.columns;
        width = std::max(width, columns);
    }
    QList<RowRead> read;
    QList<const Row *> sources;
    for (const Row &row : rows) {
        RowRead r = readOne(row, width);
        if (r.kind != RowRead::Kind::Header) {
            read.append(r);
            sources.append(&row);
        }
    }
    // A row without a known label has its label and value where the other rows have theirs.
    QMap<QPair<int, int>, int> layouts;
    QPair<int, int> layout{0, 1};
    for (const RowRead &r : std::as_const(read)) {
        if (r.kind == RowRead::Kind::Labelled && r.labelAt >= 0 && ++layouts[{r.labelAt, r.valueAt}] > layouts.value(layout))
            layout = {r.labelAt, r.valueAt};
    }
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (read[i].kind != RowRead::Kind::Unknown)
            continue;
        const Row *row = sources.at(i);
        read[i].label = layout.first < row->size() ? decoded(row->at(layout.first).json) : QString();
        read[i].value = layout.second < row->size() ? row->at(layout.second).json : QString();
    }

    Reading reading;
    reading.rows = int(read.size());
    for (const RowRead &r : std::as_const(read))
        reading.labels << shown(r.label);

    // The row of these labels: its value, or a problem line (the row's place counts from 1).
    struct Found {
        std::optional<QString> value; // nothing: not found; problem set: not placed
        QString problem;
    };
    const auto find = [&](const QStringList &own, const QString &named) -> Found {
        QList<int> rowsOwn;
        for (qsizetype i = 0; i < read.size(); ++i) {
            const RowRead &r = read.at(i);
            const bool isOwn = labels::isOneOf(r.label, own);
            if (r.kind == RowRead::Kind::Mixed
                && std::any_of(r.known.begin(), r.known.end(), [&](const QString &k) { return labels::isOneOf(k, own); }))
                return {std::nullopt, r.known.size() > 1
                                          ? QStringLiteral("第 %1 列同時有 %2 兩個欄位名稱，無法判斷 %3").arg(i + 1).arg(r.known.join(QStringLiteral("、")), named)
                                          : QStringLiteral("第 %1 列的欄位名稱 %2 不在第一或第二格，無法判斷 %3").arg(i + 1).arg(r.known.first(), named)};
            if (r.kind == RowRead::Kind::Labelled && isOwn)
                rowsOwn << int(i);
        }
        if (rowsOwn.size() > 1)
            return {std::nullopt, QStringLiteral("有 %1 列是 %2，無法判斷").arg(rowsOwn.size()).arg(named)};
        if (rowsOwn.size() == 1)
            return {read.at(rowsOwn.first()).value, {}};
        return {};
    };

    const Found number = find(page::numberLabels, QStringLiteral("統一編號的欄位"));
    if (!number.problem.isEmpty()) {
        reading.numberPlaced = false;
        reading.problems << number.problem;
    }
    reading.number = number.value ? decoded(*number.value).trimmed() : QString();

    for (const page::KeyRow &key : page::keyRows) {
        const QString named = QStringLiteral("%1 的欄位（%2）").arg(QLatin1String(key.key), key.labels.join(QStringLiteral("／")));
        Found found = find(key.labels, named);
        if (found.problem.isEmpty() && !found.value && key.row < read.size()) {
            // No row of its own: its designed place, unless a row the lookup knows stands there.
            if (read.at(key.row).kind == RowRead::Kind::Unknown)
                found.value = read.at(key.row).value;
            else
                found.problem = QStringLiteral("找不到 %1").arg(named);
        } // beyond the table's end: empty, as designed
        if (!found.problem.isEmpty())
            reading.problems << found.problem;
        const QString json = found.value.value_or(QString());
        if (QLatin1String(key.key) == QLatin1String("CName")) {
            reading.namePlaced = found.problem.isEmpty();
            reading.name = decoded(json);
        }
        reading.values.append({QLatin1String(key.key), found.problem.isEmpty() ? valueOf(json) : QString()});
    }
    return reading;
}

Verdict judge(const Reading &reading, const QString &asked)
{
    if (reading.rows == 0)
        return Verdict::NoRows;
    if (!reading.numberPlaced)
        return Verdict::Refused;
    if (labels::comparable(reading.number).isEmpty())
        return Verdict::NoNumber;
    if (labels::comparable(reading.number) != labels::comparable(asked))
        return Verdict::OtherNumber;
    if (!reading.namePlaced)
        return Verdict::Refused;
    if (labels::comparable(reading.name).isEmpty())
        return Verdict::NoName;
    return reading.problems.isEmpty() ? Verdict::Values : Verdict::Refused;
}

QString refusal(const Reading &reading)
{
    return QStringLiteral("查詢結果的欄位與預期不符，未存檔：\n%1\n頁面上的欄位：%2")
        .arg(reading.problems.join(QLatin1Char('\n')), reading.labels.join(QStringLiteral("、")));
}

QString otherCompany(const QString &asked, const QString &shown)
{
    return QStringLiteral("網頁上顯示的是統一編號 %1 的資料，不是查詢的統一編號 %2，未存檔。").arg(shown, asked);
}

} // namespace dialogs::company
