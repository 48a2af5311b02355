#pragma once
// The clearance status lookup's rules that need no window: parameters, page choice, pager count,
// row splitting, interpretation, result code and the button rule after the harvest.
// Kept free of Qt Widgets so they are tested by plain tables.

#include "automation/GridColumns.h"
#include "automation/PageFacts.h"
#include "exchange/ExchangeFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dialogs::status {

// ---- Parameters ----------------------------------------------------------------------------

struct Params {
    int seaOrAir = 0;
    QString runMode; // key VCode: "Auto", "NotDo" or anything else
    int opMode = 0;
    bool showOkButton = true;
    int fromWhat = 0;
    QString seaAir;
    QString ieType;
    QString appType;
    QString appNo;
    QString regCode;
    QString soNo;
    QString manifest;
    QString mawbNo;
    QString hawbNo;
    QString dbdFile;
    QString appWay;
    QString rlDate;
};

// The keys of section TovrinStatus, in reading order, each bound to its field of params. Reading
// throws exchange::ConversionError at the first number key that holds no whole number;
// that key and every later one keep what params held.
exchange::Bindings parameters(Params &params);

// ---- Page choice and filling ---------------------------------------------------------------

// What the lookup relies on in the four status pages: their query forms and the result grid
// they share.
namespace page {
using automation::PageItem;
inline const PageItem declNo = PageItem::byId(QStringLiteral("declNo"), QStringLiteral("報單號碼"));
inline const PageItem gb301Search = PageItem::byId(QStringLiteral("GB301_SEARCH"), QStringLiteral("查詢"));
inline const PageItem applicationType = PageItem::byId(QStringLiteral("tsApplType"), QStringLiteral("申請書類別"));
inline const PageItem applicationNo = PageItem::byId(QStringLiteral("imDeclNo"), QStringLiteral("進口報單號碼"));
inline const PageItem exportDeclNo = PageItem::byId(QStringLiteral("qdeclNo"), QStringLiteral("出口報單號碼"));
inline const PageItem byVesselAndSo =
    PageItem::byId(QStringLiteral("inlineRadio4"), QStringLiteral("依船舶掛號及裝貨單號碼"));
inline const PageItem vesselRegNo = PageItem::byId(QStringLiteral("qvslRegNo"), QStringLiteral("船舶掛號"));
inline const PageItem soNo = PageItem::byId(QStringLiteral("qsoNo"), QStringLiteral("裝貨單號碼"));
inline const PageItem transportType = PageItem::byId(QStringLiteral("transType"), QStringLiteral("運輸方式"));
inline const PageItem mawb = PageItem::byId(QStringLiteral("MAWB"), QStringLiteral("主提單號碼"));
inline const PageItem hawb = PageItem::byId(QStringLiteral("HAWB"), QStringLiteral("分提單號碼"));
inline const PageItem doQuery = PageItem::function(QStringLiteral("doQuery"), QStringLiteral("查詢"));
// The result grid.
inline const PageItem resultArea = PageItem::byId(QStringLiteral("queryResult"), QStringLiteral("查詢結果")).afterQuery();
inline const PageItem pager = PageItem::bySelector(QStringLiteral("span[class=\"k-pager-info k-label\"]"), QStringLiteral("筆數"))
                                  .within(QStringLiteral("queryResult"))
                                  .pager(QStringLiteral("筆"))
                                  .afterQuery();
inline const PageItem rows = PageItem::bySelector(QStringLiteral("tbody[role=\"rowgroup\"]"), QStringLiteral("查詢結果明細"))
                                 .within(QStringLiteral("queryResult"))
                                 .afterQuery()
                                 .onlyWithRows();
inline const PageItem nextPage = PageItem::link(QStringLiteral("下一頁"), QStringLiteral("下一頁")).afterQuery();
// The page's word that its query found nothing, shown in the result area.
inline const PageItem nothingFound =
    PageItem::byId(QStringLiteral("queryResult"), QStringLiteral("查無資料")).showsWhenNothingFound(QStringLiteral("查無資料"));
// The grid's mark while it fetches a page. Not checked: the ready wait looks for its absence.
inline const PageItem gridLoading =
    PageItem::bySelector(QStringLiteral(".k-state-loading"), QStringLiteral("載入中")).within(QStringLiteral("queryResult"));
// The overlay that covers the portal's pages while a query or page turn runs. Not checked: the
// result reads wait for its absence.
inline const PageItem overlay =
    PageItem::bySelector(QStringLiteral("div.blockUI.blockOverlay"), QStringLiteral("查詢中"));
// The header cells of the grid's own header table (Kendo draws it apart from the body). Not
// checked: a grid without one is read by its body table's header row, or by its designed cells.
inline const PageItem headerCells =
    PageItem::bySelector(QStringLiteral(".k-grid-header th"), QStringLiteral("欄位名稱")).within(QStringLiteral("queryResult"));
// The grid's columns, by the names their header cells carry (the grid's data fields, and the
// titles the portal and its users give them), each in its designed cell where none names it.
// Declarations: the time (the second cell) and the status (the third).
inline const PageItem timeColumn =
    PageItem::column(QStringLiteral("處理日期時間"),
                     {QStringLiteral("proDateTime"), QStringLiteral("處理日期時間"), QStringLiteral("日期時間"),
                      QStringLiteral("處理時間"), QStringLiteral("時間")},
                     1)
        .within(QStringLiteral("queryResult"))
        .afterQuery();
inline const PageItem statusColumn =
    PageItem::column(QStringLiteral("通關狀態"),
                     {QStringLiteral("procEventCodeStr"), QStringLiteral("通關狀態代號"), QStringLiteral("通關狀態"),
                      QStringLiteral("狀態"), QStringLiteral("處理狀況")},
                     2)
        .within(QStringLiteral("queryResult"))
        .afterQuery();
// GB321: the date (the first cell), the time (the second) and the status (the third, running on).
inline const PageItem gb321DateColumn =
    PageItem::column(QStringLiteral("處理日期"), {QStringLiteral("proDate"), QStringLiteral("處理日期")}, 0)
        .within(QStringLiteral("queryResult"))
        .afterQuery();
inline const PageItem gb321TimeColumn =
    PageItem::column(QStringLiteral("處理時間"), {QStringLiteral("proTime"), QStringLiteral("處理時間")}, 1)
        .within(QStringLiteral("queryResult"))
        .afterQuery();
inline const PageItem gb321StatusColumn =
    PageItem::column(QStringLiteral("處理狀況"), {QStringLiteral("proType"), QStringLiteral("處理狀況")}, 2)
        .within(QStringLiteral("queryResult"))
        .afterQuery();
} // namespace page

// The single-window portal's pages, each by its code.
inline const QString kPortal = QStringLiteral("https://portal.sw.nat.gov.tw/APGQ/");

// The four status pages; each one's settings role is its code.
QList<automation::PageFacts> pages();
// The page of that code ("GB301").
automation::PageFacts pageFor(const QString &gbNo);

// One page field to fill. The value is carried whole, "|" and "=" included; `check` marks the
// page table's radio button, which is ticked instead of given a value.
struct QueryItem {
    automation::PageItem field;
    QString value;
    bool check = false;
};
using QueryList = QList<QueryItem>;

struct PageChoice {
    QString gbNo;      // "GB301", "GB307", "GB309", "GB321", "GB322" or empty
    QueryList fields;  // in fill order
    QString search;    // the script that starts the page's query
    automation::PageItem searchItem; // what that script acts on (the button, the page's function)
    // What says the page's form is there: its first field to fill, else what starts the query.
    const automation::PageItem &form() const { return fields.isEmpty() ? searchItem : fields.first().field; }
};

inline const char *const kGB322 = "GB322";

// Exact, case-sensitive choice from IEType (SeaAir already defaulted).
PageChoice choosePage(const Params &params);

// ---- Harvest -------------------------------------------------------------------------------

// Rows the grid shows on one page, and the most rows a lookup will read: all reads are issued
// before any completion is handled, and every page costs a blocking pause, so a count beyond this
// could never all arrive.
constexpr int kRowsPerPage = 50;
constexpr int kMaxRows = 10000;

// A row result (JSON as delivered, quotes included) split at the two-character separator.
struct RowTexts {
    QString time;
    QString status;
};
RowTexts splitRow(const QString &json, const QString &gbNo);

// Which cells of a row (from 0) hold the time and the status; GB321 also the date, which comes
// before the time in the time text, and its status runs on over the later cells.
struct RowLayout {
    int date = -1;
    int time = 1;
    int status = 2;
    bool operator==(const RowLayout &) const = default;
};
// The cells as designed: the second and the third; GB321 the first, the second and the rest.
RowLayout designedLayout(const QString &gbNo);
// The grid's columns of the page, in RowLayout's order (GB321: date, time, status).
QList<automation::PageItem> columnsOf(const QString &gbNo);

// Where the columns are, from the grid's header cells: each column under the header cell that
// carries one of its names; the designed cells where the headers carry none. A name on two cells,
// or a column missing whose designed cell carries another column's name, leaves no layout, and the
// problem says why in the page's words with the headers it shows.
struct LayoutFound {
    std::optional<RowLayout> layout;
    QString problem;
    QString found; // "time in cell 3 (處理日期時間), status in cell 4 (通關狀態代號)", for the trace
};
LayoutFound rowLayout(const QList<automation::grid::HeaderCell> &headers, const QString &gbNo);

// The row split by the layout: as designed where it is the designed one (splitRow); otherwise the
// cells under the columns (GB321: date and time joined by a space, the status with the cells after
// it that are neither date nor time), each trimmed as splitRow trims its parts.
RowTexts splitRow(const QString &json, const QString &gbNo, const RowLayout &layout);

// A release date reads as a date: yyyy/mm/dd, or the ROC yyy/mm/dd, with "-" or "." in place of
// "/" (the same in both places), month and day of one or two digits, a day of the calendar.
bool readsAsDate(const QString &date);

// ---- Interpretation and write-back ---------------------------------------------------------

// What the rows set, later rows over earlier ones; nothing where no row sets it.
struct Found {
    std::optional<QString> appWay;
    std::optional<QString> rlDate;
};
Found interpretRows(const QString &ieType, const QStringList &times, const QStringList &statuses);

// Overwrites appWay and rlDate with what the rows set.
void interpret(const QString &ieType, const QStringList &times, const QStringList &statuses, QString &appWay,
               QString &rlDate);

// 0 in run mode "Auto" with both results empty; else 6 from the read-back button, otherwise 1.
int resultCode(const QString &runMode, const QString &appWay, const QString &rlDate, bool fromReadBack);

// What the end of the harvest does to the buttons.
struct ButtonOutcome {
    bool okVisible = false;
    bool readBackVisible = false;
    bool confirmNow = false; // run the OK operation without a sender
};
ButtonOutcome buttonRule(bool okVisible, bool readBackVisible, const QString &runMode, bool showOKBtn,
                         const QString &appWay, int fromWhat);

} // namespace dialogs::status
