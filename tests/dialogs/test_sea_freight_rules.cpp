// The sea-freight lookups' rules for what their result page shows, case tables each: the vessel
// call a panel shows against the asked one, the manifest a result shows against the asked one.

#include "dialogs/ManifestNumberRules.h"
#include "dialogs/VesselCallRules.h"

#include <QTest>

namespace vessel = dialogs::vessel;
namespace manifest = dialogs::manifest;

// Runs the vessel and manifest rule functions on hand-made values and compares their answers, with
// no page or dialog involved. For both lookups the rules form a chain: work out what was asked,
// decide whether the shown record answers it, and word the message for when it does not. Most
// slots have a partner ending in _data, which Qt Test runs first; its rows reach the slot by
// column name through QFETCH. The class has no fields, so the slots do not depend on their order.
// Call and Numbers are declared as metatypes because table columns hold them, and the macro must
// stand outside any namespace.
Q_DECLARE_METATYPE(vessel::Call)
Q_DECLARE_METATYPE(manifest::Numbers)

class SeaFreightRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The caller's parameters: a code wins over a ship name; a voyage alone asks for nothing.
    void vesselAskedByParameters_data()
    {
        // Each row needs all three strings in this order, since the slot reads them by position
        // with at(0) to at(2).
        QTest::addColumn<QStringList>("parameters"); // RegCode, ShipName, ShipNo
        QTest::addColumn<QString>("asked");          // "code:X", "ship:N/V" or "" for none
        QTest::newRow("code") << QStringList{"KHH2401", "", ""} << "code:KHH2401";
        QTest::newRow("code wins") << QStringList{"KHH2401", "EVER ACE", "0124E"} << "code:KHH2401";
        QTest::newRow("ship name") << QStringList{"", "EVER ACE", "0124E"} << "ship:EVER ACE/0124E";
        QTest::newRow("ship name, no voyage") << QStringList{"", "EVER ACE", ""} << "ship:EVER ACE/";
        // The empty text here means no ask at all. An ask by ship with an empty name would read
        // "ship:/0124E" and fail the row.
        QTest::newRow("voyage alone") << QStringList{"", "", "0124E"} << "";
        QTest::newRow("nothing") << QStringList{"", "", ""} << "";
    }
    void vesselAskedByParameters()
    {
        // The name and type given to QFETCH must match an addColumn call of the data function; a
        // mismatch shows up when the test runs, not when it compiles.
        QFETCH(QStringList, parameters);
        QFETCH(QString, asked);
        QCOMPARE(describe(vessel::askedByParameters(parameters.at(0), parameters.at(1), parameters.at(2))), asked);
    }

    // A query made by hand: what the form asks, by the mode it has checked.
    void vesselAskedByForm_data()
    {
        QTest::addColumn<bool>("byShipName");
        QTest::addColumn<vessel::Call>("form");
        QTest::addColumn<QString>("asked");
        // All three fields are filled in this row and the next, so the mode alone decides which of
        // them are asked.
        QTest::newRow("code") << false << vessel::Call{"TXG2405", "EVER ACE", "0124E"} << "code:TXG2405";
        QTest::newRow("ship mode") << true << vessel::Call{"TXG2405", "EVER ACE", "0124E"} << "ship:EVER ACE/0124E";
        // A blank name is no name, and the filled code is not used in its place: the checked mode
        // never falls back to the other one.
        QTest::newRow("ship mode, no name") << true << vessel::Call{"TXG2405", " ", "0124E"} << "";
        // U+3000 is the ideographic space, which must count as blank just as the ASCII space does
        // in the row above.
        QTest::newRow("code mode, blanks only") << false << vessel::Call{"\u3000", "EVER ACE", ""} << "";
    }
    void vesselAskedByForm()
    {
        QFETCH(bool, byShipName);
        QFETCH(vessel::Call, form);
        QFETCH(QString, asked);
        // The inner braces build the form argument in place: the mode flag first, then the call
        // with the field values.
        QCOMPARE(describe(vessel::askedByForm({byShipName, form})), asked);
    }

    // By code, the code alone decides; by ship name, the name must match and the voyage too if one
    // was asked. Case, kind of blank and full-width forms make no difference, but a partial match
    // is not enough.
    void vesselShowsAskedCall_data()
    {
        QTest::addColumn<bool>("byShipName");
        QTest::addColumn<vessel::Call>("asked");
        QTest::addColumn<vessel::Call>("shown");
        QTest::addColumn<bool>("shows");
        // The call shown in most of the matching rows, so what varies there is how the ask is
        // written.
        const vessel::Call everAce{"KHH2401", "EVER ACE", "0124E"};
        QTest::newRow("code") << false << vessel::Call{"KHH2401", {}, {}} << everAce << true;
        QTest::newRow("code, case and blank") << false << vessel::Call{"khh 2401", {}, {}} << everAce << true;
        QTest::newRow("code, full-width") << false << vessel::Call{"ＫＨＨ２４０１", {}, {}} << everAce << true;
        QTest::newRow("code of an earlier call") << false << vessel::Call{"KHH2401", {}, {}}
                                                 << vessel::Call{"TPE2402", "CHINA AIRLINES", "CI5101"} << false;
        // KEL2403 is the beginning of KEL2403R, so a comparison by prefix or by containment would
        // wrongly accept this call.
        QTest::newRow("code with a letter more") << false << vessel::Call{"KEL2403", {}, {}}
                                                 << vessel::Call{"KEL2403R", "YM WELLNESS", "0209N"} << false;
        // The ship's earlier call: same name, same code kind, another voyage.
        QTest::newRow("code, the ship's earlier call") << false << vessel::Call{"KHH2401", {}, {}}
                                                       << vessel::Call{"KHH2318", "EVER ACE", "0097E"} << false;
        QTest::newRow("code, nothing shown") << false << vessel::Call{"KHH2401", {}, {}} << vessel::Call{} << false;
        QTest::newRow("ship") << true << vessel::Call{{}, "ever ace", "0124e"} << everAce << true;
        // The quotation marks belong to the ship's name. Only the blank before UNI differs: a
        // space in the ask, a tab on the page.
        QTest::newRow("ship, a tab for a blank") << true << vessel::Call{{}, "立榮\"海峽\"輪 UNI STRAIT", "2406N"}
                                                 << vessel::Call{"TXG2405", "立榮\"海峽\"輪\tUNI STRAIT", "2406N"} << true;
        QTest::newRow("ship, full-width") << true << vessel::Call{{}, "ＥＶＥＲ　ＡＣＥ", "０１２４Ｅ"} << everAce << true;
        // The name matches here, so the voyage alone must turn the call down: 0124E against 0097E.
        QTest::newRow("ship, another voyage") << true << vessel::Call{{}, "EVER ACE", "0124E"}
                                              << vessel::Call{"KHH2318", "EVER ACE", "0097E"} << false;
        QTest::newRow("ship, another ship") << true << vessel::Call{{}, "EVER ACE", "0124E"}
                                            << vessel::Call{"TXG2405", "立榮\"海峽\"輪\tUNI STRAIT", "2406N"} << false;
        // The voyage is the same on both sides, so the refusal rests on the name alone.
        QTest::newRow("ship, a shorter name asked") << true << vessel::Call{{}, "立榮海峽", "2406N"}
                                                    << vessel::Call{"TXG2405", "立榮\"海峽\"輪\tUNI STRAIT", "2406N"} << false;
        // An empty voyage in the ask sets no condition, so the shown 0124E passes. The name has no
        // such exemption, as the last row shows.
        QTest::newRow("ship, no voyage asked") << true << vessel::Call{{}, "EVER ACE", ""} << everAce << true;
        // The code plays no part in a search by name.
        QTest::newRow("ship, code not compared") << true << vessel::Call{"TPE2402", "EVER ACE", "0124E"} << everAce << true;
        // Both sides are empty and therefore equal, yet the answer must be no; otherwise a panel
        // without a result would pass for the asked call.
        QTest::newRow("ship, nothing asked") << true << vessel::Call{} << vessel::Call{} << false;
    }
    void vesselShowsAskedCall()
    {
        QFETCH(bool, byShipName);
        QFETCH(vessel::Call, asked);
        QFETCH(vessel::Call, shown);
        QFETCH(bool, shows);
        // The ask is built directly instead of through askedByParameters or askedByForm, so a row
        // can pair a mode with fields those would drop or refuse, such as an empty ask by ship
        // name.
        const vessel::Asked a{byShipName ? vessel::AskedBy::ShipName : vessel::AskedBy::RegCode, asked};
        QCOMPARE(vessel::showsAskedCall(a, shown), shows);
    }

    // The box names what was asked and what the page shows, in the same terms.
    void vesselNotShownMessage()
    {
        const vessel::Call shown{"TPE2402", "CHINA AIRLINES", "CI5101"};
        QCOMPARE(vessel::notShownMessage(vessel::Asked{vessel::AskedBy::RegCode, {"KHH2401", {}, {}}}, shown),
                 QStringLiteral("頁面尚未顯示所查詢的船次（查詢：船舶掛號 KHH2401；頁面顯示：船舶掛號 TPE2402），未取得資料。"));
        QCOMPARE(vessel::notShownMessage(vessel::Asked{vessel::AskedBy::ShipName, {{}, "EVER ACE", "0124E"}}, shown),
                 QStringLiteral("頁面尚未顯示所查詢的船次（查詢：船名 EVER ACE、航次 0124E；"
                                "頁面顯示：船名 CHINA AIRLINES、航次 CI5101），未取得資料。"));
        // Empty fields are written as （空白） and not left out, on both sides, so the two halves of
        // the message keep the same shape.
        QCOMPARE(vessel::notShownMessage(vessel::Asked{vessel::AskedBy::ShipName, {{}, "EVER ACE", ""}}, vessel::Call{}),
                 QStringLiteral("頁面尚未顯示所查詢的船次（查詢：船名 EVER ACE、航次 （空白）；"
                                "頁面顯示：船名 （空白）、航次 （空白）），未取得資料。"));
        // Without an ask there is no mode to choose the terms by; the shown call is then named by
        // its code.
        QCOMPARE(vessel::notShownMessage(std::nullopt, shown),
                 QStringLiteral("頁面尚未顯示所查詢的船次（查詢：（頁面的查詢欄位未填）；頁面顯示：船舶掛號 TPE2402），未取得資料。"));
    }

    void manifestSameNumber_data()
    {
        // The shown number comes first here and in sameNumber, while the table for
        // showsAskedManifest puts the asked one first. Swapped columns would still compile, as
        // both have the same type.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("same");
        QTest::newRow("as asked") << "KHH2401" << "KHH2401" << true;
        QTest::newRow("case and blank") << "KHH2401" << "khh 2401" << true;
        QTest::newRow("hyphen") << "TXG-2403" << "txg2403" << true;
        // Two steps must work together: the full-width hyphen and digits are folded to their plain
        // forms, and the hyphen is then ignored.
        QTest::newRow("full-width hyphen and digits") << "TXG-2403" << "TXG－２４０３" << true;
        // The hyphen is ignored in bill numbers as well; the bar and the equals sign stand on both
        // sides.
        QTest::newRow("bill with hyphen and bar") << "HB-25|A=1" << "hb25|a=1" << true;
        QTest::newRow("another manifest") << "M0011" << "M0025" << false;
        QTest::newRow("a digit more") << "M00250" << "M0025" << false;
        QTest::newRow("nothing shown") << "" << "M0025" << false;
    }
    void manifestSameNumber()
    {
        QFETCH(QString, shown);
        QFETCH(QString, asked);
        QFETCH(bool, same);
        QCOMPARE(manifest::sameNumber(shown, asked), same);
    }

    // The caller's numbers, else those of the page's form when its query ran; bills from the form only.
    void manifestAskedNumbers_data()
    {
        QTest::addColumn<QStringList>("caller"); // RegCode, Manifest
        QTest::addColumn<bool>("queried");
        QTest::addColumn<manifest::Numbers>("form");
        QTest::addColumn<manifest::Numbers>("asked");
        // Both numbers differ from the caller's KHH2401 and M0025, so each expected value tells
        // which source it came from.
        const manifest::Numbers typed{"KEL2402", "M0003", "", ""};
        QTest::newRow("the caller's, no query seen") << QStringList{"KHH2401", "M0025"} << false << manifest::Numbers{}
                                                     << manifest::Numbers{"KHH2401", "M0025", "", ""};
        QTest::newRow("the caller's over the form") << QStringList{"KHH2401", "M0025"} << true << typed
                                                    << manifest::Numbers{"KHH2401", "M0025", "", ""};
        QTest::newRow("none given: the form's") << QStringList{"", ""} << true << typed << typed;
        // The fallback works per number, not for the pair: KHH2401 stays the caller's while M0003
        // is taken from the form.
        QTest::newRow("one given: the other from the form") << QStringList{"KHH2401", ""} << true << typed
                                                            << manifest::Numbers{"KHH2401", "M0003", "", ""};
        QTest::newRow("a blank is none") << QStringList{" ", "M0025"} << true << typed
                                         << manifest::Numbers{"KEL2402", "M0025", "", ""};
        QTest::newRow("bills from the form") << QStringList{"KHH2401", "M0025"} << true
                                             << manifest::Numbers{"KHH2401", "M0025", "EGLV140400025", "HB-25|A=1"}
                                             << manifest::Numbers{"KHH2401", "M0025", "EGLV140400025", "HB-25|A=1"};
        // With no source left the result is four empty fields, an ask that showsAskedManifest
        // turns down in its "nothing asked" row.
        QTest::newRow("none given, no query seen") << QStringList{"", ""} << false << manifest::Numbers{}
                                                   << manifest::Numbers{};
    }
    void manifestAskedNumbers()
    {
        QFETCH(QStringList, caller);
        QFETCH(bool, queried);
        QFETCH(manifest::Numbers, form);
        QFETCH(manifest::Numbers, asked);
        // Without a query the form is passed as nullopt, so the row's form column has no effect
        // then.
        const manifest::Numbers got =
            manifest::askedNumbers(caller.at(0), caller.at(1), queried ? std::optional(form) : std::nullopt);
        // Comparing the fields as lists lets a failure report the index and the two values that
        // differ.
        QCOMPARE(QStringList({got.vslRegNo, got.mftNo, got.mawb, got.hawb}),
                 QStringList({asked.vslRegNo, asked.mftNo, asked.mawb, asked.hawb}));
    }

    // The registration code and the manifest number must both be asked and match. A bill number
    // counts only when the ask names one.
    void manifestShowsAskedManifest_data()
    {
        QTest::addColumn<manifest::Numbers>("asked");
        QTest::addColumn<manifest::Numbers>("shown");
        QTest::addColumn<bool>("shows");
        const manifest::Numbers m25{"KHH2401", "M0025", "EGLV140400025", "HB-25|A=1"};
        QTest::newRow("the asked one") << manifest::Numbers{"KHH2401", "M0025", "", ""} << m25 << true;
        QTest::newRow("written otherwise") << manifest::Numbers{"txg 2403", "m0004", "", ""}
                                           << manifest::Numbers{"TXG-2403", "M0004", "WHLC240300004", "TXGB0004"} << true;
        QTest::newRow("an earlier manifest of the vessel") << manifest::Numbers{"KHH2401", "M0025", "", ""}
                                                           << manifest::Numbers{"KHH2401", "M0011", "EGLV140400011", "KHHB0011"}
                                                           << false;
        QTest::newRow("another vessel") << manifest::Numbers{"KEL2402", "M0025", "", ""} << m25 << false;
        QTest::newRow("the asked bills") << manifest::Numbers{"KHH2401", "M0025", "eglv140400025", "HB25|A=1"} << m25 << true;
        QTest::newRow("another master bill") << manifest::Numbers{"KHH2401", "M0025", "EGLV140400010", ""} << m25 << false;
        QTest::newRow("another house bill") << manifest::Numbers{"KHH2401", "M0025", "", "KHHB0025"} << m25 << false;
        // An asked bill that the page leaves empty is a mismatch: the empty shown field must not
        // be read as "not asked".
        QTest::newRow("a house bill asked, none shown") << manifest::Numbers{"KEL2402", "M0003", "", "X1"}
                                                        << manifest::Numbers{"KEL2402", "M0003", "ONEY240200003", ""} << false;
        QTest::newRow("nothing asked") << manifest::Numbers{} << m25 << false;
        // The code matches, but an empty manifest number is no wildcard, unlike an empty bill
        // number. Otherwise any manifest of the vessel would pass.
        QTest::newRow("no manifest number asked") << manifest::Numbers{"KHH2401", "", "", ""} << m25 << false;
        QTest::newRow("nothing shown") << manifest::Numbers{"KHH2401", "M0025", "", ""} << manifest::Numbers{} << false;
    }
    void manifestShowsAskedManifest()
    {
        QFETCH(manifest::Numbers, asked);
        QFETCH(manifest::Numbers, shown);
        QFETCH(bool, shows);
        QCOMPARE(manifest::showsAskedManifest(asked, shown), shows);
    }

    void manifestNotShownMessage()
    {
        const manifest::Numbers shown{"KHH2401", "M0011", "EGLV140400011", "KHHB0011"};
        // The shown manifest has both bill numbers, yet the message leaves them out because the
        // query named neither.
        QCOMPARE(manifest::notShownMessage({"KHH2401", "M0025", "", ""}, shown),
                 QStringLiteral("頁面顯示的不是所查詢的艙單（查詢：船舶掛號 KHH2401、艙單號碼 M0025；"
                                "頁面顯示：船舶掛號 KHH2401、艙單號碼 M0011），未存檔。"));
        // A bill number the query named is named on both sides.
        QCOMPARE(manifest::notShownMessage({"KHH2401", "M0011", "", "KHHB0025"}, shown),
                 QStringLiteral("頁面顯示的不是所查詢的艙單（查詢：船舶掛號 KHH2401、艙單號碼 M0011、分提單號碼 KHHB0025；"
                                "頁面顯示：船舶掛號 KHH2401、艙單號碼 M0011、分提單號碼 KHHB0011），未存檔。"));
        // An empty ask gets its own wording in place of a row of blanks, while the shown side is
        // still named in full.
        QCOMPARE(manifest::notShownMessage({}, shown),
                 QStringLiteral("頁面顯示的不是所查詢的艙單（查詢：（頁面尚未查詢）；"
                                "頁面顯示：船舶掛號 KHH2401、艙單號碼 M0011），未存檔。"));
    }

private:
    // Turns an ask into one short text, so a single comparison covers the mode and the fields that
    // matter for it. No ask gives a null string, which QString treats as equal to the "" in the
    // tables.
    static QString describe(const std::optional<vessel::Asked> &asked)
    {
        if (!asked)
            return {};
        if (asked->by == vessel::AskedBy::RegCode)
            return QStringLiteral("code:") + asked->call.regCode;
        // The two-argument arg() fills both places in one pass, so a percent sign in a ship name
        // is not taken for a placeholder.
        return QStringLiteral("ship:%1/%2").arg(asked->call.shipName, asked->call.voyage);
    }
};

// Supplies main() with a QCoreApplication, enough for rules that open no window. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SeaFreightRulesTest)
#include "test_sea_freight_rules.moc"
