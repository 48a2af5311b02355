// A query's answer told apart from what stood before it: looks as a caller takes them, and what
// the watch makes of each.
#include "automation/AnswerWatch.h"

#include <QTest>

class TestAnswerWatch : public QObject {
    Q_OBJECT
private slots:
    // Each look "TEXT@MS", "covered@MS" (an overlay over the page) or "TEXT~@MS" (uncovered now,
    // covered since the look before); per look: T taken, w waited, c waited because covered.
    void verdicts_data()
    {
        QTest::addColumn<QStringList>("looks");
        QTest::addColumn<QString>("verdicts");
        // What stood before the query is "old".
        QTest::newRow("something new at once") << QStringList{"new@0"} << "T";
        QTest::newRow("never covered, the old answer stands for the designed wait")
            << QStringList{"old@0", "old@500", "old@1000"} << "wwT";
        QTest::newRow("the old answer, then the new one") << QStringList{"old@0", "new@300"} << "wT";
        QTest::newRow("the old answer's wait starts again after a change")
            << QStringList{"old@0", "other@400", "old@500", "old@1400", "old@1500"} << "wTwwT";
        QTest::newRow("covered, then new: two looks apart") << QStringList{"covered@0", "new@50", "new@150"} << "cwT";
        QTest::newRow("covered, then new too soon") << QStringList{"covered@0", "new@50", "new@90", "new@150"} << "cwwT";
        // Between two covers the earlier answer shows for a moment: never taken.
        QTest::newRow("flicker over the earlier answer")
            << QStringList{"covered@0", "old@100", "covered@160", "old@220", "covered@280", "new@1500", "new@1600"}
            << "cwcwcwT";
        QTest::newRow("covered in between two looks, seen by the page")
            << QStringList{"covered@0", "old@100", "old~@200", "old@300"} << "cwcw";
        QTest::newRow("covered, then the old answer for good") << QStringList{"covered@0", "old@100", "old@200", "old@1100", "old@1200"}
                                                               << "cwwwT";
        QTest::newRow("covered, then changing") << QStringList{"covered@0", "a@100", "b@200", "b@300"} << "cwwT";
        QTest::newRow("covered the whole time") << QStringList{"covered@0", "covered@1000", "covered@2000"} << "ccc";
    }
    void verdicts()
    {
        QFETCH(QStringList, looks);
        QFETCH(QString, verdicts);
        automation::AnswerWatch watch(QStringLiteral("old"), 1000);
        QString got;
        for (const QString &look : looks) {
            const QStringList parts = look.split(QLatin1Char('@'));
            automation::AnswerWatch::Look l;
            l.covered = parts.at(0) == QLatin1String("covered");
            l.coveredMeanwhile = parts.at(0).endsWith(QLatin1Char('~'));
            l.shown = l.covered ? QString() : parts.at(0).chopped(l.coveredMeanwhile ? 1 : 0);
            const automation::AnswerWatch::Verdict v = watch.look(l, parts.at(1).toLongLong());
            got += v.take ? QLatin1Char('T') : v.covered ? QLatin1Char('c') : QLatin1Char('w');
            if (!v.take)
                QVERIFY(v.lookAgainInMs > 0);
        }
        QCOMPARE(got, verdicts);
    }

    // When a look can decide next: the second look 100 ms after the first; the old answer when its
    // wait is over.
    void saysWhenToLookAgain()
    {
        automation::AnswerWatch watch(QStringLiteral("old"), 1000);
        QCOMPARE(watch.look({false, false, QStringLiteral("old")}, 0).lookAgainInMs, 1000);
        QCOMPARE(watch.look({false, false, QStringLiteral("old")}, 300).lookAgainInMs, 700);
        QVERIFY(!watch.wasCovered());
        QCOMPARE(watch.look({true, false, QString()}, 400).lookAgainInMs, 100);
        QCOMPARE(watch.look({false, false, QStringLiteral("new")}, 500).lookAgainInMs, 100);
        QCOMPARE(watch.look({false, false, QStringLiteral("new")}, 560).lookAgainInMs, 40);
        QVERIFY(watch.look({false, false, QStringLiteral("new")}, 600).take);
        QVERIFY(watch.wasCovered());
    }
};

QTEST_GUILESS_MAIN(TestAnswerWatch)
#include "test_answer_watch.moc"
