/*
 * Builds the call a lookup asks for, from the caller's parameters or the page's form, and tests
 * whether a shown call matches it. The resulting Asked feeds showsAskedCall, and on a mismatch
 * notShownMessage words both calls. Nothing is kept between calls.
 */
#include "dialogs/VesselCallRules.h"

#include "automation/Labels.h"

#include <QStringList>

namespace dialogs::vessel {

namespace {

namespace labels = automation::labels;

// Judged on the comparable form, so text that reduces to nothing there counts as not given.
bool given(const QString &value) { return !labels::comparableValue(value).isEmpty(); }

QString shownText(const QString &value) { return given(value) ? value : QStringLiteral("（空白）"); }

QString describe(AskedBy by, const Call &call)
{
    if (by == AskedBy::RegCode)
        return QStringLiteral("船舶掛號 %1").arg(shownText(call.regCode));
    // The two-argument arg() fills both places in one pass, so a "%1" inside a ship name stays
    // literal.
    return QStringLiteral("船名 %1、航次 %2").arg(shownText(call.shipName), shownText(call.voyage));
}

} // namespace

std::optional<Asked> askedByParameters(const QString &regCode, const QString &shipName, const QString &voyage)
{
    if (!regCode.isEmpty())
        return Asked{AskedBy::RegCode, {regCode, {}, {}}};
    if (!shipName.isEmpty())
        return Asked{AskedBy::ShipName, {{}, shipName, voyage}};
    return std::nullopt;
}

std::optional<Asked> askedByForm(const Form &form)
{
    // In ship-name mode a typed code is ignored, with no fallback to it.
    if (form.byShipName)
        return given(form.call.shipName) ? std::optional(Asked{AskedBy::ShipName, {{}, form.call.shipName, form.call.voyage}})
                                         : std::nullopt;
    return given(form.call.regCode) ? std::optional(Asked{AskedBy::RegCode, {form.call.regCode, {}, {}}}) : std::nullopt;
}

bool showsAskedCall(const Asked &asked, const Call &shown)
{
    // Without the given() test, an empty asked code would equal an empty panel's.
    if (asked.by == AskedBy::RegCode)
        return given(asked.call.regCode) && labels::sameValue(shown.regCode, asked.call.regCode);
    // A voyage left empty asks for none.
    return given(asked.call.shipName) && labels::sameValue(shown.shipName, asked.call.shipName)
        && (!given(asked.call.voyage) || labels::sameValue(shown.voyage, asked.call.voyage));
}

QString notShownMessage(const std::optional<Asked> &asked, const Call &shown)
{
    // What the page shows is named as the asked call is, so the two can be told apart at a glance.
    const AskedBy by = asked ? asked->by : AskedBy::RegCode;
    // With nothing asked, the shown call is described by its code.
    const QString wanted = asked ? describe(by, asked->call) : QStringLiteral("（頁面的查詢欄位未填）");
    return QStringLiteral("頁面尚未顯示所查詢的船次（查詢：%1；頁面顯示：%2），未取得資料。")
        .arg(wanted, describe(by, shown));
}

} // namespace dialogs::vessel
