// A page value that the exchange file cannot hold (an emoji in a CP950 file) in each lookup that
// writes page text: nothing of the result list is written; where the list carries ModalResult, 2
// goes in alone in place of the earlier run's code, so the caller cannot take that code for this
// run's; the manifest, which writes no code, leaves the file as it was. The box names the key and
// the character, and the dialog ends.

#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"
#include "tests/support/DialogTest.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

enum class Lookup { Status, Vessel, Company, Manifest };

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, in no code page

QString json(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The caller's file in CP950: the query, the results of an earlier successful run (ModalResult 6
// among them), a comment in Big5 and another section; every byte of it but ModalResult must stay.
QByteArray exchangeFor(const QByteArray &section, const QByteArray &params, const QList<QByteArray> &resultKeys)
{
    QByteArray bytes = "; \xb3\xf8\xb3\xe6\r\n[System]\r\nSection=" + section + "\r\nDelayTime=1\r\n\r\n[" + section + "]\r\n" + params;
    for (const QByteArray &key : resultKeys)
        bytes += key + "=earlier\r\n";
    bytes += "ModalResult=6\r\n\r\n[Other]\r\nModalResult=5\r\n";
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Lookup)

class TestRefusedValues : public DialogTest {
    Q_OBJECT

    QByteArray m_before; // the caller's file as the driver wrote it
    QString m_section;

    void writeExchange(const QByteArray &section, const QByteArray &params, const QList<QByteArray> &resultKeys)
    {
        m_section = QString::fromLatin1(section);
        m_before = exchangeFor(section, params, resultKeys);
        m_fx->writeExchange(m_before);
    }

    std::unique_ptr<QDialog> run(Lookup lookup, const QString &key, const QString &value)
    {
        switch (lookup) {
        case Lookup::Status: return status(key, value);
        case Lookup::Vessel: return vessel(key, value);
        case Lookup::Company: return company(key, value);
        case Lookup::Manifest: return manifest(key, value);
        }
        return {};
    }

    // Each lookup driven on the fake browser up to its write-back, with value at key and plain
    // values everywhere else. Returns the dialog, ended or not.
    std::unique_ptr<QDialog> status(const QString &key, const QString &value)
    {
        writeExchange("TovrinStatus", "IEType=I\r\nAppNo=AA/14/001/00051\r\nSeaOrAir=0\r\nOPMode=0\r\n"
                                                        "FromWhat=0\r\nShowOKBtn=Y\r\n",
                                        {"AppWay", "RLDate"});
        auto dlg = m_fx->make<dialogs::ClearanceStatusDialog>();
        FakeBrowser *browser = m_fx->browser;
        DialogFixture::open(dlg.get());
        browser->finishNavigation();
        for (int guard = 0; guard < 20 && !m_fx->passed(automation::kQueryStep); ++guard) {
            DialogFixture::tick(dlg.get(), QStringLiteral("TimerLoad"));
            // The first step looks for the form before it fills: it is there.
            while (!browser->pending().isEmpty())
                browser->complete(browser->pending().first().startsWith(QLatin1String("!!")) ? QStringLiteral("true")
                                                                                               : QStringLiteral("null"));
        }
        DialogFixture::tick(dlg.get(), QStringLiteral("TimerExtract"));
        // The result area's pager and first row, then its header cells: none, the designed cells.
        m_fx->complete(QStringLiteral("{\"pager\":\"1 - 2 共 2 筆\",\"firstRow\":\"1\\tA\",\"busy\":false,\"covers\":0}"));
        m_fx->complete(QStringLiteral("null"));
        // AppWay is what stands before "通關方式"; RLDate the date part of the time of a release.
        const QString time = QStringLiteral("2024/05/04");
        const QString way = key == QLatin1String("AppWay") ? value : QStringLiteral("C3");
        browser->complete(json(QStringList{"1", time + QStringLiteral(" 11:00:00"), way + QStringLiteral(" 通關方式"), "R"}
                                   .join(QStringLiteral("\\t"))));
        browser->complete(json(QStringList{"2", time + QStringLiteral(" 12:00:00"), QStringLiteral("RL 放行"), "R"}
                                   .join(QStringLiteral("\\t"))));
        DialogFixture::click(dlg.get(), QStringLiteral("OKBtn"));
        return dlg;
    }

    std::unique_ptr<QDialog> vessel(const QString &key, const QString &value)
    {
        // In read order.
        const QStringList keys{"VesselNo", "VesselName", "ExVoyageNo", "VoyageNo", "VCode", "StockCode", "IMONo", "RegCode"};
        // No code asked for (the code may be the refused value): the user queries by hand.
        writeExchange("TovrinVesReg", "IMONoCBox=Y\r\n", {"VesselNo", "VesselName", "VoyageNo", "ExVoyageNo", "VCode",
                                                           "IMONo", "StockCode"});
        auto dlg = m_fx->make<dialogs::VesselRegistrationDialog>();
        FakeBrowser *browser = m_fx->browser;
        DialogFixture::open(dlg.get());
        browser->finishNavigation();
        // Queried by hand: the form asks for the code the page shows, whose cells are read in one look.
        const QString code = key == QLatin1String("RegCode") ? value : QStringLiteral("V-RegCode");
        DialogFixture::click(dlg.get(), QStringLiteral("GetDataBtn"));
        m_fx->complete(QStringLiteral("{\"byShip\":false,\"code\":%1,\"ship\":\"\",\"voyage\":\"\"}").arg(json(code)));
        QStringList cells{QStringLiteral("\"transTypeCd\":\"海\"")};
        for (const QString &k : keys)
            cells << QStringLiteral("\"%1\":%2").arg(k, json(k == key ? value : QStringLiteral("V-") + k));
        m_fx->complete(QLatin1Char('{') + cells.join(QLatin1Char(',')) + QLatin1Char('}'));
        return dlg;
    }

    std::unique_ptr<QDialog> company(const QString &key, const QString &value)
    {
        // Rows of the result table by the key each one gives.
        const QHash<QString, int> rows{{"CName", 3}, {"EName", 4}, {"CAddress", 5}, {"EAddress", 6}, {"Boss", 7},
                                       {"TelNo1", 8}, {"TelNo2", 9}, {"FaxNo", 10}, {"EMail", 14}};
        writeExchange("TovrinTWCO", "TWCOCode=90000015\r\n",
                                        {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1", "TelNo2", "FaxNo", "EMail"});
        auto dlg = m_fx->make<dialogs::CompanyDialog>();
        FakeBrowser *browser = m_fx->browser;
        DialogFixture::open(dlg.get());
        browser->finishNavigation();
        browser->complete(json(QStringLiteral("90000015")));
        browser->finishNavigation();
        browser->complete(QStringLiteral("{\"bodies\":1,\"form\":true,\"list\":false,\"resultTable\":true,\"rows\":15,\"siteError\":null}"));
        DialogFixture::tick(dlg.get(), QStringLiteral("CheckResultTimer"));
        browser->complete();
        DialogFixture::tick(dlg.get(), QStringLiteral("CheckResultTimer"));
        // The table's read: each row's label cell with its value cell.
        const QStringList labels{"統一編號",   "登記現況",   "核發日期", "廠商中文名稱", "廠商英文名稱",
                                 "中文營業地址", "英文營業地址", "代表人",   "電話號碼1",   "電話號碼2",
                                 "傳真號碼",   "進口資格",   "出口資格", "原登記日期",   "電子信箱"};
        const auto cell = [](const QString &text) { return QStringLiteral("{\"columns\":1,\"header\":false,\"text\":%1}").arg(text); };
        QStringList cells;
        for (int row = 0; row < 15; ++row) {
            const QString shown = row == 0 ? QStringLiteral("90000015") : row == rows.value(key, -1) ? value : QStringLiteral("範例 %1").arg(row);
            cells << QStringLiteral("[%1,%2]").arg(cell(json(labels[row])), cell(json(shown)));
        }
        const QString table = QLatin1Char('[') + cells.join(QLatin1Char(',')) + QLatin1Char(']');
        // Read twice 100 ms apart, and once more at 確 定.
        browser->complete(table);
        m_fx->now += 100;
        DialogFixture::tick(dlg.get(), QStringLiteral("ReadAgainTimer"));
        browser->complete(table);
        DialogFixture::click(dlg.get(), QStringLiteral("OkBtn"));
        browser->complete(table);
        return dlg;
    }

    std::unique_ptr<QDialog> manifest(const QString &key, const QString &value)
    {
        // The twelve values in read order; the pager and two container rows follow.
        const QStringList keys{"EY88_16006", "16008", "EY37_16028", "EY95_16060", "EZ04_16066", "16082",
                               "16054",      "16056", "16055",      "16030",      "RegCode",    "Manifest"};
        // No numbers asked for (the number may be the refused value): the user queries by hand.
        writeExchange("TovrinMFT", "SaveMode=1\r\nSaveBtn=Y\r\nGetContainer=Y\r\nAdvanceSave=N\r\n",
                                        {"EY88_16006", "16008", "EY37_16028", "EY95_16060", "EZ04_16066", "16082",
                                         "16054", "16056", "16055", "16030", "Container"});
        auto dlg = m_fx->make<dialogs::ManifestDialog>();
        DialogFixture::open(dlg.get());
        // The user queries the numbers the page shows: the form is looked at, then Save reads the
        // values and the pager in one look.
        const QString regCode = key == QLatin1String("RegCode") ? value : QStringLiteral("M-RegCode");
        m_fx->browser->postMessage(QStringLiteral("<button onclick=\"doQuery1()\">查詢</button>"));
        m_fx->complete(QStringLiteral("{\"regCode\":%1,\"manifest\":\"M-Manifest\",\"masterBill\":\"\",\"houseBill\":\"\"}")
                           .arg(json(regCode)));
        DialogFixture::click(dlg.get(), QStringLiteral("SaveBtn"));
        QStringList values;
        for (const QString &k : keys)
            values << QStringLiteral("\"%1\":%2").arg(k, json(k == key ? value : QStringLiteral("M-") + k));
        values << QStringLiteral("\"container pager\":\"1 - 2 共 2 條\"");
        m_fx->complete(QLatin1Char('{') + values.join(QLatin1Char(',')) + QLatin1Char('}'));
        const QString second = key == QLatin1String("Container") ? value : QStringLiteral("TCNU0000002");
        m_fx->complete(QStringLiteral("\"1\\tTCNU0000001\\t40GP\""));
        m_fx->complete(json(QStringLiteral("2\\t") + second + QStringLiteral("\\t20GP")));
        return dlg;
    }

    void setUpFixture(DialogFixture &fx) override
    {
        fx.context.exchange = exchange::ExchangeFile(fx.exchangePath(), "CP950");
        fx.context.settings.pages.insert(QStringLiteral("GB301"), QStringLiteral("http://replica.test/APGQ/GB301"));
        fx.context.settings.pages.insert(QStringLiteral("VesselRegister"), QStringLiteral("http://replica.test/DBQ/vesselRegister"));
        fx.context.settings.pages.insert(QStringLiteral("CompanyBasic"), QStringLiteral("http://replica.test/fb/web/queryBasicf.do"));
        fx.context.settings.pages.insert(QStringLiteral("ManifestEntry"), QStringLiteral("http://replica.test/DBQ/manifest"));
    }

private slots:
    void nothingOfTheListIsWritten_data()
    {
        QTest::addColumn<Lookup>("lookup");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("writesCode"); // the lookup's list carries ModalResult
        // (A release date is written only when it reads as a date: digits and separators, which
        // every code page holds.)
        QTest::newRow("status: method, first of the list") << Lookup::Status << "AppWay" << kEmoji << true;
        QTest::newRow("vessel: ship name, third of the list") << Lookup::Vessel << "VesselName" << (QStringLiteral("EVER ") + kEmoji) << true;
        QTest::newRow("vessel: registration code, first") << Lookup::Vessel << "RegCode" << kEmoji << true;
        QTest::newRow("vessel: wharf, last before the box") << Lookup::Vessel << "StockCode" << (QStringLiteral("碼頭") + kEmoji) << true;
        QTest::newRow("company: name, first") << Lookup::Company << "CName" << (QStringLiteral("範例") + kEmoji) << true;
        QTest::newRow("company: e-mail, last before the code") << Lookup::Company << "EMail" << (QStringLiteral("a") + kEmoji + QStringLiteral("@b.example")) << true;
        QTest::newRow("manifest: ship name") << Lookup::Manifest << "16054" << (QStringLiteral("長榮") + kEmoji) << false;
        QTest::newRow("manifest: registration code, first") << Lookup::Manifest << "RegCode" << kEmoji << false;
        QTest::newRow("manifest: a container row, last") << Lookup::Manifest << "Container" << kEmoji << false;
    }
    void nothingOfTheListIsWritten()
    {
        QFETCH(Lookup, lookup);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, writesCode);
        const std::unique_ptr<QDialog> dlg = run(lookup, key, value);
        // A dialog that closes only after its write (the manifest's) stays open; the others have
        // settled their code and close.
        if (lookup == Lookup::Manifest) {
            QVERIFY(dlg->isVisible());
            dlg->reject();
        } else {
            QVERIFY(!dlg->isVisible());
        }
        QCOMPARE(dlg->result(), 2);

        QByteArray expected = m_before;
        if (writesCode)
            expected.replace("ModalResult=6\r\n\r\n[Other]", "ModalResult=2\r\n\r\n[Other]");
        QCOMPARE(m_fx->exchangeBytes(), expected);
        QCOMPARE(m_fx->messages().size(), 1);
        const QString box = QStringLiteral("E:Unable to write to %1: the value of \"%2\" holds \"%3\" (U+1F600)")
                                .arg(m_fx->exchangePath(), key, kEmoji);
        QVERIFY2(m_fx->messages().first().startsWith(box), qPrintable(m_fx->messages().first()));
    }

    // The same runs with a value the file can hold: the drivers reach the write-back, and the list
    // goes in whole.
    void aValueTheFileHoldsIsWritten_data() { nothingOfTheListIsWritten_data(); }
    void aValueTheFileHoldsIsWritten()
    {
        QFETCH(Lookup, lookup);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, writesCode);
        value.replace(kEmoji, QStringLiteral("界"));
        const std::unique_ptr<QDialog> dlg = run(lookup, key, value);
        QVERIFY(!dlg->isVisible());
        QVERIFY2(m_fx->messages().isEmpty(), qPrintable(m_fx->messages().join(QLatin1Char('|'))));
        QString expected = value;
        if (key == QLatin1String("Container"))
            expected = QStringLiteral("TCNU0000001\\t40GP||") + value + QStringLiteral("\\t20GP");
        QCOMPARE(m_fx->written(m_section, key), expected);
        const QString code = m_fx->written(m_section, QStringLiteral("ModalResult"));
        QCOMPARE(code, writesCode ? QString::number(dlg->result()) : QStringLiteral("6"));
    }
};

QTEST_MAIN(TestRefusedValues)
#include "test_refused_values.moc"
