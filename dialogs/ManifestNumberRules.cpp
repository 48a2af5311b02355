#include "dialogs/ManifestNumberRules.h"

#include "automation/Labels.h"

#include <QStringList>

namespace dialogs::manifest {

namespace {

QString comparableNumber(const QString &number)
{
    // NFKC has made a full-width hyphen the plain one.
    return automation::labels::comparableValue(number).remove(QLatin1Char('-'));
}

bool given(const QString &number) { return !comparableNumber(number).isEmpty(); }

QString describe(const Numbers &numbers, const Numbers &asked)
{
    auto text = [](const QString &n) { return given(n) ? n : QStringLiteral("（空白）"); };
    QStringList parts{QStringLiteral("船舶掛號 %1").arg(text(numbers.vslRegNo)),
                      QStringLiteral("艙單號碼 %1").arg(text(numbers.mftNo))};
    // The bill numbers only where the query named them.
    if (given(asked.mawb))
        parts << QStringLiteral("主提單號碼 %1").arg(text(numbers.mawb));
    if (given(asked.hawb))
        parts << QStringLiteral("分提單號碼 %1").arg(text(numbers.hawb));
    return parts.join(QStringLiteral("、"));
}

} // namespace

bool sameNumber(const QString &shown, const QString &asked) { return comparableNumber(shown) == comparableNumber(asked); }

Numbers askedNumbers(const QString &callerRegCode, const QString &callerManifest, const std::optional<Numbers> &queried)
{
    Numbers asked{callerRegCode, callerManifest, {}, {}};
    if (!queried)
        return asked;
    if (!given(asked.vslRegNo))
        asked.vslRegNo = queried->vslRegNo;
    if (!given(asked.mftNo))
        asked.mftNo = queried->mftNo;
    asked.mawb = queried->mawb;
    asked.hawb = queried->hawb;
    return asked;
}

bool showsAskedManifest(const Numbers &asked, const Numbers &shown)
{
    if (!given(asked.vslRegNo) || !given(asked.mftNo))
        return false;
    auto shows = [](const QString &shownNumber, const QString &askedNumber) {
        return !given(askedNumber) || sameNumber(shownNumber, askedNumber);
    };
    return sameNumber(shown.vslRegNo, asked.vslRegNo) && sameNumber(shown.mftNo, asked.mftNo)
        && shows(shown.mawb, asked.mawb) && shows(shown.hawb, asked.hawb);
}

QString notShownMessage(const Numbers &asked, const Numbers &shown)
{
    const QString wanted = given(asked.vslRegNo) || given(asked.mftNo) ? describe(asked, asked)
                                                                       : QStringLiteral("（頁面尚未查詢）");
    return QStringLiteral("頁面顯示的不是所查詢的艙單（查詢：%1；頁面顯示：%2），未存檔。").arg(wanted, describe(shown, asked));
}

} // namespace dialogs::manifest
