#include "dialogs/ClearanceStatusRules.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "exchange/ExchangeFile.h"

#include <QDate>
#include <QRegularExpression>

namespace dialogs::status {

// ---- Parameters ----------------------------------------------------------------------------

namespace {

using automation::text::find;
using automation::text::range;
using automation::text::trimSpacesAndControls;

} // namespace

exchange::Bindings parameters(Params &p)
{
    // In key order, so a bad number leaves its field and all later ones untouched.
    return {exchange::bindNumber(QStringLiteral("SeaOrAir"), &p.seaOrAir),
            exchange::bind(QStringLiteral("VCode"), &p.runMode),
            exchange::bindNumber(QStringLiteral("OPMode"), &p.opMode),
            {QStringLiteral("ShowOKBtn"), [&p](const QString &value) { p.showOkButton = value != QLatin1String("N"); }},
            exchange::bindNumber(QStringLiteral("FromWhat"), &p.fromWhat),
            exchange::bind(QStringLiteral("SeaAir"), &p.seaAir),
            exchange::bind(QStringLiteral("IEType"), &p.ieType),
            exchange::bind(QStringLiteral("AppType"), &p.appType),
            exchange::bind(QStringLiteral("AppNo"), &p.appNo),
            exchange::bind(QStringLiteral("RegCode"), &p.regCode),
            exchange::bind(QStringLiteral("SONo"), &p.soNo),
            exchange::bind(QStringLiteral("Manifest"), &p.manifest),
            exchange::bind(QStringLiteral("MAWBNo"), &p.mawbNo),
            exchange::bind(QStringLiteral("HAWBNo"), &p.hawbNo),
            exchange::bind(QStringLiteral("DBDFile"), &p.dbdFile),
            exchange::bind(QStringLiteral("AppWay"), &p.appWay),
            exchange::bind(QStringLiteral("RLDate"), &p.rlDate)};
}

// ---- Page choice ---------------------------------------------------------------------------

QList<automation::PageFacts> pages()
{
    using namespace page;
    const QList<PageItem> results{resultArea, pager, rows, nextPage, nothingFound};
    const QList<PageItem> declarations = results + columnsOf(QStringLiteral("GB301"));
    return {
        {QStringLiteral("進口報單通關流程查詢"), QStringLiteral("GB301"), QList<PageItem>{declNo, gb301Search} + declarations,
         kPortal + QStringLiteral("GB301")},
        {QStringLiteral("轉運申請書通關流程查詢"), QStringLiteral("GB307"),
         QList<PageItem>{applicationType, applicationNo, doQuery} + declarations, kPortal + QStringLiteral("GB307")},
        {QStringLiteral("出口報單通關流程查詢"), QStringLiteral("GB309"),
         QList<PageItem>{exportDeclNo, byVesselAndSo, vesselRegNo, soNo, doQuery} + declarations,
         kPortal + QStringLiteral("GB309")},
        {QStringLiteral("快遞貨物通關流程查詢"), QStringLiteral("GB321"),
         QList<PageItem>{transportType, mawb, hawb, doQuery} + results + columnsOf(QStringLiteral("GB321")),
         kPortal + QStringLiteral("GB321")},
    };
}

automation::PageFacts pageFor(const QString &gbNo)
{
    for (const automation::PageFacts &facts : pages()) {
        if (facts.role == gbNo)
            return facts;
    }
    return {};
}

PageChoice choosePage(const Params &p)
{
    namespace js = automation::scripts;
    const QString doQuery = js::call(page::doQuery);
    const QString &kind = p.ieType;
    if (kind == QLatin1String("I"))
        return {QStringLiteral("GB301"), {{page::declNo, p.appNo}}, js::click(page::gb301Search), page::gb301Search};
    if (kind == QLatin1String("T"))
        return {QStringLiteral("GB307"), {{page::applicationType, p.appType}, {page::applicationNo, p.appNo}}, doQuery,
                page::doQuery};
    if (kind == QLatin1String("E")) {
        QueryList fields;
        if (p.opMode == 0)
            fields = {{page::exportDeclNo, p.appNo}};
        else if (p.opMode == 1)
            fields = {{page::byVesselAndSo, QStringLiteral("check"), true}, {page::vesselRegNo, p.regCode}, {page::soNo, p.soNo}};
        return {QStringLiteral("GB309"), fields, doQuery, page::doQuery};
    }
    if (kind == QLatin1String("Y"))
        return {QStringLiteral("GB321"), {{page::transportType, p.seaAir}, {page::mawb, p.mawbNo}, {page::hawb, p.hawbNo}},
                doQuery, page::doQuery};
    if (kind == QLatin1String("X"))
        return {QLatin1String(kGB322), {}, {}, {}};
    return {};
}

// ---- Harvest -------------------------------------------------------------------------------

namespace {
const QString &kSeparator = automation::text::kCellSeparator;
} // namespace

RowTexts splitRow(const QString &json, const QString &gbNo)
{
    RowTexts row;
    if (gbNo == QLatin1String("GB321")) {
        const int s1 = find(json, kSeparator, 1);
        const QString first = trimSpacesAndControls(range(json, 2, s1 - 1));
        const int t1 = find(json, kSeparator, s1);
        const int s2 = find(json, kSeparator, t1 + 1);
        const QString second = trimSpacesAndControls(range(json, t1 + 2, s2 - 1));
        row.time = first + QLatin1Char(' ') + second;
        const int t2 = find(json, kSeparator, s2);
        row.status = trimSpacesAndControls(range(json, t2 + 2, int(json.size()) - 1));
    } else {
        const int s1 = find(json, kSeparator, 1);
        const int s2 = find(json, kSeparator, s1 + 1);
        row.time = trimSpacesAndControls(range(json, s1 + 2, s2 - 1));
        const int t2 = find(json, kSeparator, s2);
        const int s3 = find(json, kSeparator, t2 + 1);
        row.status = trimSpacesAndControls(range(json, t2 + 2, s3 - 1));
    }
    return row;
}

RowLayout designedLayout(const QString &gbNo)
{
    if (gbNo == QLatin1String("GB321"))
        return {page::gb321DateColumn.designedCell, page::gb321TimeColumn.designedCell, page::gb321StatusColumn.designedCell};
    return {-1, page::timeColumn.designedCell, page::statusColumn.designedCell};
}

QList<automation::PageItem> columnsOf(const QString &gbNo)
{
    if (gbNo == QLatin1String("GB321"))
        return {page::gb321DateColumn, page::gb321TimeColumn, page::gb321StatusColumn};
    return {page::timeColumn, page::statusColumn};
}

LayoutFound rowLayout(const QList<automation::grid::HeaderCell> &headers, const QString &gbNo)
{
    using automation::grid::Placement;
    const QList<automation::PageItem> items = columnsOf(gbNo);
    QList<automation::grid::Column> columns;
    for (const automation::PageItem &item : items)
        columns.append({item.label, item.columnNames, item.designedCell});
    const QList<Placement> placed = automation::grid::placeColumns(headers, columns);

    LayoutFound out;
    QStringList problems;
    QStringList found;
    QList<int> cells;
    static const QStringList kEnglish{QStringLiteral("time"), QStringLiteral("status")};
    static const QStringList kEnglish321{QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("status")};
    const QStringList &english = gbNo == QLatin1String("GB321") ? kEnglish321 : kEnglish;
    for (int i = 0; i < placed.size(); ++i) {
        const Placement &p = placed.at(i);
        const automation::PageItem &item = items.at(i);
        const QString named = QStringLiteral("%1的欄位（%2）").arg(item.label, item.columnNames.join(QStringLiteral("／")));
        switch (p.how) {
        case Placement::How::Named:
            found << QStringLiteral("%1 in cell %2 (%3)").arg(english.at(i)).arg(p.cell + 1).arg(
                         automation::grid::shownName(headers.at(p.cell)));
            break;
        case Placement::How::Designed:
            found << QStringLiteral("%1 in cell %2 as designed").arg(english.at(i)).arg(p.cell + 1);
            break;
        case Placement::How::Ambiguous: {
            QStringList which;
            for (int c : p.cells)
                which << QString::number(c + 1);
            problems << QStringLiteral("第 %1 欄都是%2，無法判斷").arg(which.join(QStringLiteral("、")), named);
            break;
        }
        case Placement::How::CellTaken:
            problems << QStringLiteral("找不到%1（原本的第 %2 欄是「%3」）").arg(named).arg(p.cell + 1).arg(p.shown);
            break;
        }
        cells << p.cell;
    }
    if (!problems.isEmpty()) {
        QStringList shown;
        for (const automation::grid::HeaderCell &cell : headers) {
            const QString name = automation::grid::shownName(cell);
            shown << (name.isEmpty() ? QStringLiteral("（空白）") : name);
        }
        out.problem = QStringLiteral("查詢結果的欄位與預期不符，無法判斷哪一欄是時間、哪一欄是狀態：\n%1\n頁面上的欄位：%2")
                          .arg(problems.join(QLatin1Char('\n')), shown.join(QStringLiteral("、")));
        return out;
    }
    out.found = found.join(QStringLiteral(", "));
    out.layout = gbNo == QLatin1String("GB321") ? RowLayout{cells.at(0), cells.at(1), cells.at(2)}
                                                : RowLayout{-1, cells.at(0), cells.at(1)};
    return out;
}

RowTexts splitRow(const QString &json, const QString &gbNo, const RowLayout &layout)
{
    if (layout == designedLayout(gbNo))
        return splitRow(json, gbNo);
    const QStringList cells = automation::text::splitCells(automation::text::unquote(json));
    const auto cell = [&cells](int i) { return i >= 0 && i < cells.size() ? trimSpacesAndControls(cells.at(i)) : QString(); };
    RowTexts row;
    if (gbNo == QLatin1String("GB321")) {
        row.time = cell(layout.date) + QLatin1Char(' ') + cell(layout.time);
        QStringList status{cell(layout.status)};
        for (int i = layout.status + 1; i < cells.size(); ++i) {
            if (i != layout.date && i != layout.time)
                status << cell(i);
        }
        row.status = status.join(kSeparator);
    } else {
        row.time = cell(layout.time);
        row.status = cell(layout.status);
    }
    return row;
}

bool readsAsDate(const QString &date)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9]{3,4})([/.-])([0-9]{1,2})\\2([0-9]{1,2})$"));
    const QRegularExpressionMatch m = shape.match(date);
    if (!m.hasMatch())
        return false;
    int year = m.captured(1).toInt();
    if (m.captured(1).size() == 3)
        year += 1911; // the ROC calendar's first year
    return QDate(year, m.captured(3).toInt(), m.captured(4).toInt()).isValid();
}

// ---- Interpretation ------------------------------------------------------------------------

namespace {

QString datePart(const QString &time)
{
    const qsizetype space = time.indexOf(QLatin1Char(' '));
    return space < 0 ? time : time.left(space);
}

bool has(const QString &s, const char16_t *what) { return s.contains(QStringView(what)); }

} // namespace

Found interpretRows(const QString &ieType, const QStringList &times, const QStringList &statuses)
{
    Found found;
    std::optional<QString> &appWay = found.appWay;
    std::optional<QString> &rlDate = found.rlDate;
    const QString method = QStringLiteral("通關方式");
    for (qsizetype i = 0; i < statuses.size() && i < times.size(); ++i) {
        const QString &s = statuses[i];
        const QString &t = times[i];
        const qsizetype p = s.indexOf(method);
        if (ieType == QLatin1String("Y")) {
            if (p >= 0)
                appWay = trimSpacesAndControls(s.mid(p + 8)); // four characters after the end of the marker
            else if (has(s, u"放行"))
                rlDate = datePart(t);
        } else if (ieType == QLatin1String("X")) {
            if (has(s, u"放行"))
                rlDate = datePart(t);
        } else {
            if (p >= 0)
                appWay = trimSpacesAndControls(s.left(p));
            else if (has(s, u"免審免驗"))
                appWay = QStringLiteral("C1");
            else if (has(s, u"文件審核"))
                appWay = QStringLiteral("C2");
            else if (has(s, u"貨物查驗"))
                appWay = QStringLiteral("C3");
            else if (has(s, u"C3X"))
                appWay = QStringLiteral("C3X");
            else if (has(s, u"C3M"))
                appWay = QStringLiteral("C3M");
            else if (has(s, u"RL") && has(s, u"放行"))
                rlDate = datePart(t);
        }
    }
    return found;
}

void interpret(const QString &ieType, const QStringList &times, const QStringList &statuses, QString &appWay,
               QString &rlDate)
{
    const Found found = interpretRows(ieType, times, statuses);
    if (found.appWay)
        appWay = *found.appWay;
    if (found.rlDate)
        rlDate = *found.rlDate;
}

int resultCode(const QString &runMode, const QString &appWay, const QString &rlDate, bool fromReadBack)
{
    if (runMode == QLatin1String("Auto") && appWay.isEmpty() && rlDate.isEmpty())
        return 0;
    return fromReadBack ? 6 : 1;
}

ButtonOutcome buttonRule(bool okVisible, bool readBackVisible, const QString &runMode, bool showOKBtn,
                         const QString &appWay, int fromWhat)
{
    ButtonOutcome out{okVisible, readBackVisible, false};
    if (okVisible)
        return out; // the user confirms or leaves
    if (runMode == QLatin1String("Auto")) {
        if (appWay.isEmpty())
            out.confirmNow = true;
        else
            out.okVisible = showOKBtn;
    } else if (runMode != QLatin1String("NotDo")) {
        out.okVisible = true;
    }
    out.readBackVisible = out.okVisible && fromWhat == 1;
    return out;
}

} // namespace dialogs::status
