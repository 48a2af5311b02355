#pragma once
// The clearance status lookup's rules that need no window: parameters, page choice, pager count,
// row splitting, interpretation, result code and the button rule after the harvest.
// Kept free of Qt Widgets so they are tested by plain tables.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dialogs::status {

// ---- Parameters ----------------------------------------------------------------------------

// The fixed key list of section TovrinStatus, in reading order.
inline const char *const kKeyList =
    "SeaOrAir|VCode|OPMode|ShowOKBtn|FromWhat|SeaAir|IEType|AppType|AppNo|RegCode|SONo|Manifest|MAWBNo|HAWBNo|"
    "DBDFile|AppWay|RLDate";

struct Params {
    int SeaOrAir = 0;
    QString EY95Str; // run mode (key VCode): "Auto", "NotDo" or anything else
    int OPMode = 0;
    bool ShowOKBtn = true;
    int FromWhat = 0;
    QString FSeaAir;
    QString FIEType;
    QString FAppType;
    QString FAppNo;
    QString FRegCode;
    QString FSONo;
    QString FManifest;
    QString FMAWBNo;
    QString FHAWBNo;
    QString FDBDFile;
    QString FAppWay;
    QString FRLDate;
};

// Fills params key by key in the key list's order from a value list read from the exchange file.
// Throws automation::text::ConversionError at the first number key that holds no whole number;
// that key and every later one keep what params held.
void readParams(const QStringList &values, Params &params);

// ---- Page choice and filling ---------------------------------------------------------------

// One page field to fill. The value is carried whole, "|" and "=" included; `check` marks the
// page table's radio button, which is ticked instead of given a value.
struct QueryItem {
    QString id;
    QString value;
    bool check = false;
    bool operator==(const QueryItem &o) const { return id == o.id && value == o.value && check == o.check; }
};
using QueryList = QList<QueryItem>;

struct PageChoice {
    QString gbNo;      // "GB301", "GB307", "GB309", "GB321", "GB322" or empty
    QueryList fields;  // in fill order
    QString search;    // the script that starts the page's query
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

// The row count of a pager text (JSON as delivered): the text between the first "共" (and the
// character after it) and the first "筆", trimmed, as a whole number. Nothing when the text has no
// such count, when it is negative, or when it exceeds kMaxRows.
std::optional<int> pagerCount(const QString &json);

// A row result (JSON as delivered, quotes included) split at the two-character separator.
struct RowTexts {
    QString time;
    QString status;
};
RowTexts splitRow(const QString &json, const QString &gbNo);

// ---- Interpretation and write-back ---------------------------------------------------------

// Overwrites appWay and rlDate from the rows, later rows over earlier ones.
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
