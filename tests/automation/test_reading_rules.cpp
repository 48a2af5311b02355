// The two rules every lookup reads a page by: a label or header (and a value against the one asked
// for) compared as a person reads it, and a look taken only once two looks about 100 ms apart agree.
#include "automation/Labels.h"
#include "automation/Settling.h"

#include <QTest>

namespace labels = automation::labels;

// Checks, table by table, how page text is compared with known labels and asked values, how a
// label is split off a cell, and when repeated looks count as settled. Qt Test runs each slot once
// per row that its "_data" partner adds, and QFETCH reads the columns back by name, so column
// names and types must match in both. The settling checks pass in their own millisecond times, so
// nothing waits on a real clock. No state is shared between slots: each settling run builds its
// own rule.
class ReadingRulesTest : public QObject {
    Q_OBJECT
private slots:
    void sameLabel_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("known");
        QTest::addColumn<bool>("same");
        const QString name = QStringLiteral("廠商中文名稱");
        QTest::newRow("as written") << name << name << true;
        QTest::newRow("blanks between") << QStringLiteral("廠商 中文\u3000名稱") << name << true;
        QTest::newRow("no-break and tab") << QStringLiteral("\u00a0廠商中文名稱\t") << name << true;
        QTest::newRow("zero-width space") << QStringLiteral("廠商\u200b中文名稱") << name << true;
        QTest::newRow("soft hyphen") << QStringLiteral("廠商中\u00ad文名稱") << name << true;
        QTest::newRow("byte-order mark") << QStringLiteral("\ufeff廠商中文名稱") << name << true;
        QTest::newRow("word joiner") << QStringLiteral("廠商\u2060中文名稱") << name << true;
        QTest::newRow("full-width colon") << QStringLiteral("廠商中文名稱：") << name << true;
        QTest::newRow("colon and blank") << QStringLiteral("廠商中文名稱 : ") << name << true;
        QTest::newRow("full-width digit") << QStringLiteral("電話號碼１") << QStringLiteral("電話號碼1") << true;
        QTest::newRow("blank before digit") << QStringLiteral("電話號碼 1") << QStringLiteral("電話號碼1") << true;
        QTest::newRow("full-width letters") << QStringLiteral("ＲＬ") << QStringLiteral("RL") << true;
        QTest::newRow("known with blanks") << name << QStringLiteral("廠商 中文名稱") << true;
        QTest::newRow("another label") << QStringLiteral("廠商英文名稱") << name << false;
        // The shown text ends with the known one, so a match on part of the text would accept it;
        // the whole label has to agree.
        QTest::newRow("a longer label") << QStringLiteral("廠商原中文名稱") << QStringLiteral("原中文名稱") << false;
        // One trailing colon is dropped, as in the rows above, but not two: here a colon is left
        // over and the labels differ.
        QTest::newRow("two colons") << QStringLiteral("廠商中文名稱::") << name << false;
        QTest::newRow("letter case") << QStringLiteral("proDateTime") << QStringLiteral("prodatetime") << false;
        // Two empty texts are equal and still do not match, so a blank cell is never taken for a
        // label. The next row reaches the same result once its invisible characters are gone.
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("only invisible") << QStringLiteral("\u200b \u00ad") << QString() << false;
    }
    void sameLabel()
    {
        QFETCH(QString, shown);
        QFETCH(QString, known);
        QFETCH(bool, same);
        // The known label stands second in the list, so a match has to look past the first entry.
        QCOMPARE(labels::isOneOf(shown, {QStringLiteral("某欄位"), known}), same);
    }

    // A value the page shows against the one asked for: as labels are compared, and without case.
    void sameValue_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("same");
        QTest::newRow("as asked") << QStringLiteral("KHH2401") << QStringLiteral("KHH2401") << true;
        QTest::newRow("letter case") << QStringLiteral("KHH2401") << QStringLiteral("khh2401") << true;
        QTest::newRow("blank inside") << QStringLiteral("KHH2401") << QStringLiteral("KHH 2401") << true;
        QTest::newRow("blanks around, no-break") << QStringLiteral("\u00a0EVER ACE ") << QStringLiteral("ever ace") << true;
        // The tab and the blank both drop out of the comparison, while the quotation marks stay
        // and have to agree.
        QTest::newRow("tab where a blank was asked") << QStringLiteral("立榮\"海峽\"輪\tUNI STRAIT")
                                                     << QStringLiteral("立榮\"海峽\"輪 uni strait") << true;
        QTest::newRow("full-width letters and digits") << QStringLiteral("ＫＨＨ２４０１") << QStringLiteral("khh2401") << true;
        QTest::newRow("full-width blank") << QStringLiteral("EVER\u3000ACE") << QStringLiteral("EVERACE") << true;
        QTest::newRow("zero-width space") << QStringLiteral("0124\u200bE") << QStringLiteral("0124e") << true;
        QTest::newRow("a letter more") << QStringLiteral("KEL2403R") << QStringLiteral("KEL2403") << false;
        QTest::newRow("a shorter name") << QStringLiteral("立榮\"海峽\"輪 UNI STRAIT") << QStringLiteral("立榮海峽") << false;
        // Here values part from labels: a trailing colon belongs to the value and makes it a
        // different one.
        QTest::newRow("a colon is part of it") << QStringLiteral("0124E:") << QStringLiteral("0124E") << false;
        QTest::newRow("a hyphen is part of it") << QStringLiteral("TXG-2403") << QStringLiteral("TXG2403") << false;
        QTest::newRow("another voyage") << QStringLiteral("0097E") << QStringLiteral("0124E") << false;
    }
    void sameValue()
    {
        QFETCH(QString, shown);
        QFETCH(QString, asked);
        QFETCH(bool, same);
        QCOMPARE(labels::sameValue(shown, asked), same);
        // The swapped call holds the comparison to being symmetric, whichever side carries the
        // blanks, wide letters or capitals.
        QCOMPARE(labels::sameValue(asked, shown), same);
    }

    void leadingLabel_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("label"); // empty: none
        QTest::addColumn<QString>("value");
        QTest::newRow("full-width colon") << QStringLiteral("廠商中文名稱：台灣測試公司") << QStringLiteral("廠商中文名稱")
                                          << QStringLiteral("台灣測試公司");
        // Both parts come back as written: the blank before the colon stays on the label and the
        // one after it on the value. A caller that needs them trimmed must do it itself.
        QTest::newRow("colon and blanks") << QStringLiteral("廠商中文名稱 : 台灣") << QStringLiteral("廠商中文名稱 ")
                                          << QStringLiteral(" 台灣");
        // The split is at the first colon, so later ones remain in the value: "a:b@c" comes back
        // whole.
        QTest::newRow("value with colons") << QStringLiteral("電子信箱：a:b@c") << QStringLiteral("電子信箱")
                                           << QStringLiteral("a:b@c");
        QTest::newRow("zero-width in label") << QStringLiteral("廠商\u200b中文名稱：X") << QStringLiteral("廠商\u200b中文名稱")
                                             << QStringLiteral("X");
        // A known label with nothing after the colon is still found, with an empty value; that
        // differs from finding no label.
        QTest::newRow("empty value") << QStringLiteral("電子信箱：") << QStringLiteral("電子信箱") << QString();
        // A known label counts only ahead of the colon; here it is the value, so nothing is found.
        QTest::newRow("unknown label") << QStringLiteral("備註：電子信箱") << QString() << QString();
        QTest::newRow("no colon") << QStringLiteral("廠商中文名稱 台灣") << QString() << QString();
        QTest::newRow("header") << QStringLiteral("廠商基本資料") << QString() << QString();
    }
    void leadingLabel()
    {
        QFETCH(QString, cell);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const auto found =
            labels::leadingLabel(cell, {QStringLiteral("廠商中文名稱"), QStringLiteral("電子信箱")});
        // An empty expected label stands for "nothing found"; such rows skip the two comparisons
        // below.
        QCOMPARE(found.has_value(), !label.isEmpty());
        if (found) {
            QCOMPARE(found->label, label);
            QCOMPARE(found->value, value);
        }
    }

    // Looks as a caller takes them: (what it found, when), and whether that look settles it.
    void settling_data()
    {
        QTest::addColumn<QStringList>("looks"); // "text@ms"
        QTest::addColumn<QString>("settled");   // per look: 1 settled, 0 not
        QTest::newRow("two alike apart") << QStringList{"A@0", "A@100"} << "01";
        // The look at 40 ms agrees but comes too soon, and it must not restart the wait: 100 ms is
        // measured from the look at 0. Counted from 40 it would be only 60 ms and would not
        // settle.
        QTest::newRow("alike too soon, then apart") << QStringList{"A@0", "A@40", "A@100"} << "001";
        // A gap of 95 ms is accepted, so a timer that fires slightly early does not cost another
        // round.
        QTest::newRow("a timer a little early") << QStringList{"A@0", "A@95"} << "01";
        QTest::newRow("changed between") << QStringList{"A@0", "B@100", "B@200"} << "001";
        // The A at 200 does not pair with the A at 0, because B came between; the wait starts
        // again and ends at 300.
        QTest::newRow("flicker back") << QStringList{"A@0", "B@100", "A@200", "A@300"} << "0001";
        QTest::newRow("alike long after") << QStringList{"A@0", "A@5000"} << "01";
        QTest::newRow("a single look") << QStringList{"A@0"} << "0";
    }
    void settling()
    {
        QFETCH(QStringList, looks);
        QFETCH(QString, settled);
        automation::Settling rule;
        QString got;
        for (const QString &look : looks) {
            const QStringList parts = look.split(QLatin1Char('@'));
            // One digit is added per look, so a failing comparison shows which look was judged
            // wrongly.
            got += rule.settledWith(parts.at(0), parts.at(1).toLongLong()) ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, settled);
    }

    void settlingSaysWhenToLookAgain()
    {
        automation::Settling rule;
        // With no look taken yet, the first one is due at once.
        QCOMPARE(rule.nextLookInMs(0), 0);
        QVERIFY(!rule.settledWith(QStringLiteral("A"), 1000));
        QCOMPARE(rule.nextLookInMs(1000), 100);
        // The wait shrinks as time passes: 1000 + 100 - 1060 = 40. At 1300 it is overdue and stays
        // at 0 instead of going negative.
        QCOMPARE(rule.nextLookInMs(1060), 40);
        QCOMPARE(rule.nextLookInMs(1300), 0);
        rule.reset();
        // Without the reset this look would settle, as the same text was seen 300 ms earlier.
        QVERIFY(!rule.settledWith(QStringLiteral("A"), 1300)); // the look before the reset counts no more
    }
};

// Defines main() with a QCoreApplication, so the tests need no display. The .moc include below is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ReadingRulesTest)
#include "test_reading_rules.moc"
