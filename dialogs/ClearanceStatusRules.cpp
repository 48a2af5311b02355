#include "dialogs/ClearanceStatusRules.h"

#include "automation/ResultText.h"
#include "exchange/IniTools.h"

namespace dialogs::status {

// ---- Parameters ----------------------------------------------------------------------------

namespace {

using automation::text::find;
using automation::text::range;
using automation::text::trimBlanks;

int wholeNumber(const QStringList &values, const char *key)
{
    return automation::text::wholeNumber(exchange::valueOf(values, QLatin1String(key)));
}

QString text(const QStringList &values, const char *key) { return exchange::valueOf(values, QLatin1String(key)); }

} // namespace

void readParams(const QStringList &values, Params &p)
{
    // Field by field in key order, so a bad number leaves it and all later fields untouched.
    p.SeaOrAir = wholeNumber(values, "SeaOrAir");
    p.EY95Str = text(values, "VCode");
    p.OPMode = wholeNumber(values, "OPMode");
    p.ShowOKBtn = text(values, "ShowOKBtn") != QLatin1String("N");
    p.FromWhat = wholeNumber(values, "FromWhat");
    p.FSeaAir = text(values, "SeaAir");
    p.FIEType = text(values, "IEType");
    p.FAppType = text(values, "AppType");
    p.FAppNo = text(values, "AppNo");
    p.FRegCode = text(values, "RegCode");
    p.FSONo = text(values, "SONo");
    p.FManifest = text(values, "Manifest");
    p.FMAWBNo = text(values, "MAWBNo");
    p.FHAWBNo = text(values, "HAWBNo");
    p.FDBDFile = text(values, "DBDFile");
    p.FAppWay = text(values, "AppWay");
    p.FRLDate = text(values, "RLDate");
}

// ---- Page choice ---------------------------------------------------------------------------

PageChoice choosePage(const Params &p)
{
    static const QString doQuery = QStringLiteral("doQuery();");
    const QString &kind = p.FIEType;
    if (kind == QLatin1String("I"))
        return {QStringLiteral("GB301"), {{QStringLiteral("declNo"), p.FAppNo}},
                QStringLiteral("document.getElementById('GB301_SEARCH').click()")};
    if (kind == QLatin1String("T"))
        return {QStringLiteral("GB307"),
                {{QStringLiteral("tsApplType"), p.FAppType}, {QStringLiteral("imDeclNo"), p.FAppNo}}, doQuery};
    if (kind == QLatin1String("E")) {
        QueryList fields;
        if (p.OPMode == 0)
            fields = {{QStringLiteral("qdeclNo"), p.FAppNo}};
        else if (p.OPMode == 1)
            fields = {{QStringLiteral("inlineRadio4"), QStringLiteral("check"), true},
                      {QStringLiteral("qvslRegNo"), p.FRegCode},
                      {QStringLiteral("qsoNo"), p.FSONo}};
        return {QStringLiteral("GB309"), fields, doQuery};
    }
    if (kind == QLatin1String("Y"))
        return {QStringLiteral("GB321"),
                {{QStringLiteral("transType"), p.FSeaAir},
                 {QStringLiteral("MAWB"), p.FMAWBNo},
                 {QStringLiteral("HAWB"), p.FHAWBNo}},
                doQuery};
    if (kind == QLatin1String("X"))
        return {QLatin1String(kGB322), {}, {}};
    return {};
}

// ---- Harvest -------------------------------------------------------------------------------

namespace {
const QString &kSeparator = automation::text::kCellSeparator;
} // namespace

std::optional<int> pagerCount(const QString &json)
{
    const int a = find(json, QStringLiteral("共"), 1);
    const int b = find(json, QStringLiteral("筆"), 1);
    if (a == 0 || b == 0)
        return std::nullopt;
    const std::optional<int> count = automation::text::parseWholeNumber(trimBlanks(range(json, a + 2, b - 1)));
    if (!count || *count < 0 || *count > kMaxRows)
        return std::nullopt;
    return count;
}

RowTexts splitRow(const QString &json, const QString &gbNo)
{
    RowTexts row;
    if (gbNo == QLatin1String("GB321")) {
        const int s1 = find(json, kSeparator, 1);
        const QString first = trimBlanks(range(json, 2, s1 - 1));
        const int t1 = find(json, kSeparator, s1);
        const int s2 = find(json, kSeparator, t1 + 1);
        const QString second = trimBlanks(range(json, t1 + 2, s2 - 1));
        row.time = first + QLatin1Char(' ') + second;
        const int t2 = find(json, kSeparator, s2);
        row.status = trimBlanks(range(json, t2 + 2, int(json.size()) - 1));
    } else {
        const int s1 = find(json, kSeparator, 1);
        const int s2 = find(json, kSeparator, s1 + 1);
        row.time = trimBlanks(range(json, s1 + 2, s2 - 1));
        const int t2 = find(json, kSeparator, s2);
        const int s3 = find(json, kSeparator, t2 + 1);
        row.status = trimBlanks(range(json, t2 + 2, s3 - 1));
    }
    return row;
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

void interpret(const QString &ieType, const QStringList &times, const QStringList &statuses, QString &appWay,
               QString &rlDate)
{
    const QString method = QStringLiteral("通關方式");
    for (qsizetype i = 0; i < statuses.size() && i < times.size(); ++i) {
        const QString &s = statuses[i];
        const QString &t = times[i];
        const qsizetype p = s.indexOf(method);
        if (ieType == QLatin1String("Y")) {
            if (p >= 0)
                appWay = trimBlanks(s.mid(p + 8)); // four characters after the end of the marker
            else if (has(s, u"放行"))
                rlDate = datePart(t);
        } else if (ieType == QLatin1String("X")) {
            if (has(s, u"放行"))
                rlDate = datePart(t);
        } else {
            if (p >= 0)
                appWay = trimBlanks(s.left(p));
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
