// The real executable runs unattended clearance status lookups against the replica pages:
// it fills the page, reads the grid across page turns, writes AppWay, RLDate and ModalResult into
// section TovrinStatus and ends by itself; every other line of the exchange file stays as it was.
// The same results on the pages as designed, on pages whose query loads a new page, and on grids
// that show 10 rows a page.

#include "tests/support/ExchangeBytes.h"
#include "tests/support/EndToEndTest.h"
#include "tests/support/ToolRun.h"

#include <QProcess>
#include <QTest>

namespace {

struct Expected {
    QString appWay;
    QString rlDate;
};

// The replica's own table of what the interpretation derives from each sample.
QHash<QString, Expected> sampleTable()
{
    QProcess p;
    p.start(ReplicaProcess::defaultExecutable(), {QStringLiteral("--samples-markdown")});
    p.waitForFinished(10000);
    QHash<QString, Expected> table;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 8 || !cells[2].trimmed().startsWith(QLatin1Char('`')))
            continue;
        auto value = [](QString cell) {
            cell = cell.trimmed();
            return cell.startsWith(QLatin1Char('`')) ? cell.mid(1, cell.size() - 2) : QString();
        };
        table.insert(value(cells[2]), {value(cells[5]), value(cells[6])});
    }
    return table;
}

QList<QByteArray> otherLines(const QByteArray &file)
{
    return exchangebytes::otherLines(file, "TovrinStatus", {"AppWay", "RLDate", "ModalResult"});
}

QByteArray exchangeFixture(const QByteArray &statusEntries)
{
    return "; exchange file of the brokerage application\r\n"
           "[System]\r\n"
           "Section=TovrinStatus\r\n"
           "DelayTime=1\r\n"
           "\r\n"
           "[TovrinStatus]\r\n"
           "SeaOrAir=1\r\n"
           "VCode=Auto\r\n"
           "OPMode=0\r\n"
           "ShowOKBtn=N\r\n"
           "FromWhat=0\r\n"
           + statusEntries
           + "; the caller's own note\r\n"
             "DBDFile=C:\\data\\x.dbd\r\n"
             "\r\n"
             "[Other]\r\n"
             "ModalResult=5\r\n"
             "Note = a|b=c  \r\n"
             "; \xe5\x91\xbc\xe5\x8f\xab\xe7\xab\xaf\xe5\x82\x99\xe8\xa8\xbb\r\n";
}

} // namespace

class StatusEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    StatusEndToEnd() : EndToEndTest(Display::NotNeeded) {}

private:
    QHash<QString, Expected> m_samples;

    QByteArray settingsFor(const QString &query) const
    {
        QByteArray s = "[Pages]\n";
        for (const char *page : {"GB301", "GB307", "GB309", "GB321"})
            s += QByteArray(page) + '=' + replica().url(QStringLiteral("/APGQ/") + QLatin1String(page) + query)
                     .toString().toUtf8() + '\n';
        return s + ToolRun::traceSetting();
    }

    // Runs the tool to its end (-1: it did not end by itself) and hands back the exchange file and
    // the run's trace.
    int runUnattended(const QByteArray &statusEntries, const QString &pageQuery, int limitMs, QByteArray &after,
                      QByteArray *trace = nullptr, const QByteArray &moreSettings = QByteArray())
    {
        ToolRun tool;
        tool.writeFile(QStringLiteral("settings.ini"), settingsFor(pageQuery) + moreSettings);
        tool.writeFile(QStringLiteral("Tovrin.ini"), exchangeFixture(statusEntries));
        const int rc = tool.run(limitMs);
        after = tool.readFile(QStringLiteral("Tovrin.ini"));
        if (trace)
            *trace = tool.trace();
        return rc;
    }

    static QString written(const QByteArray &file, const char *key)
    {
        return exchangebytes::value(file, QStringLiteral("TovrinStatus"), QLatin1String(key));
    }

    void setUpCase() override
    {
        m_samples = sampleTable();
        QVERIFY(m_samples.contains(QStringLiteral("AA/14/001/00100")));
    }

private slots:

    // Results that cross page turns; the page takes a while to turn, well within the pause. The
    // query is sent once, also where it loads a new page (whose navigation re-enables the filling
    // timer); a grid's page size is taken from its pager.
    void unattendedAcrossPages_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<int>("rowReads"); // reads of grid rows: with 10 a page, more than the rows
        const QByteArray gb301 = "IEType=I\r\nAppNo=%1\r\nAppWay=\r\nModalResult=9\r\n";
        auto declaration = [&gb301](const char *appNo) { return QByteArray(gb301).replace("%1", appNo); };
        const QByteArray gb321 = "IEType=Y\r\nSeaAir=A\r\nMAWBNo=160-00000051\r\nHAWBNo=\r\nRLDate=2000/01/01\r\n";
        QTest::newRow("GB301 100 rows") << declaration("AA/14/001/00100") << "AA/14/001/00100" << "?turnDelay=300" << 100;
        QTest::newRow("GB321 51 rows") << gb321 << "160-00000051" << "?turnDelay=300" << 51;
        QTest::newRow("GB301 73 rows, 50 a page") << declaration("AA/14/001/00073") << "AA/14/001/00073" << "" << 73;
        // The query submits its form and the result comes on a new page with the same ids.
        QTest::newRow("GB301 query loads a page, 100 rows")
            << declaration("AA/14/001/00100") << "AA/14/001/00100" << "?submitQuery=1&turnDelay=300" << 100;
        QTest::newRow("GB321 query loads a page, 51 rows") << gb321 << "160-00000051" << "?submitQuery=1" << 51;
        QTest::newRow("GB307 query loads a slow page")
            << QByteArray("IEType=T\r\nAppType=T1\r\nAppNo=AA/14/001/00051\r\n") << "AA/14/001/00051"
            << "?submitQuery=1&delay=1500" << 51;
        // Grids that show 10 rows a page.
        QTest::newRow("GB301 10 a page, 25 rows") << declaration("AA/14/001/00025") << "AA/14/001/00025"
                                                   << "?rowsPerPage=10" << 25;
        QTest::newRow("GB301 10 a page, 73 rows") << declaration("AA/14/001/00073") << "AA/14/001/00073"
                                                   << "?rowsPerPage=10&turnDelay=200" << 73;
        QTest::newRow("GB309 10 a page, query loads a page")
            << QByteArray("IEType=E\r\nAppNo=AA/14/001/00025\r\n") << "AA/14/001/00025"
            << "?rowsPerPage=10&submitQuery=1" << 25;
    }
    void unattendedAcrossPages()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, key);
        QFETCH(QString, pageQuery);
        QFETCH(int, rowReads);
        const Expected expected = m_samples.value(key);
        QVERIFY(!expected.appWay.isEmpty() && !expected.rlDate.isEmpty());
        QByteArray after;
        QByteArray trace;
        QCOMPARE(runUnattended(entries, pageQuery, 120000, after, &trace), 0);
        QCOMPARE(otherLines(after), otherLines(exchangeFixture(entries)));
        QCOMPARE(written(after, "AppWay"), expected.appWay);
        QCOMPARE(written(after, "RLDate"), expected.rlDate);
        QCOMPARE(written(after, "ModalResult"), QStringLiteral("1"));
        QVERIFY(after.contains("\r\nModalResult=1\r\n"));
        QCOMPARE(ToolRun::stepScripts(trace, "query"), 1); // the query, once
        int rowScripts = 0; // every row read once, by its name
        for (const QByteArray &line : trace.split('\n'))
            rowScripts += line.simplified().contains(" script read row ");
        QCOMPARE(rowScripts, rowReads);
    }

    // Waiting for the page instead of the clock on a page that still shows an earlier answer when
    // the query has been started: the answer read is this query's, never the one shown before it.
    void readyWaitsNeverTakeAnEarlierAnswer_data()
    {
        QTest::addColumn<QString>("pageQuery");
        QTest::newRow("query starts late") << "?prior=AA/14/001/00050&queryStart=800";
        QTest::newRow("query starts late and answers late") << "?prior=AA/14/001/00050&queryStart=500&queryDelay=700";
    }
    void readyWaitsNeverTakeAnEarlierAnswer()
    {
        QFETCH(QString, pageQuery);
        const Expected expected = m_samples.value(QStringLiteral("AA/14/001/00051"));
        QVERIFY(expected.appWay != m_samples.value(QStringLiteral("AA/14/001/00050")).appWay);
        const QByteArray entries = "IEType=I\r\nAppNo=AA/14/001/00051\r\n";
        QByteArray after;
        QCOMPARE(runUnattended(entries, pageQuery, 60000, after, nullptr, "[Timing]\nWaits=ready\n"), 0);
        QCOMPARE(written(after, "AppWay"), expected.appWay);
        QCOMPARE(written(after, "RLDate"), expected.rlDate);
        QCOMPARE(written(after, "ModalResult"), QStringLiteral("1"));
    }

    // Neither AppWay nor RLDate from the caller and a page without rows: code 0, and the tool
    // still ends by itself.
    void noRowsWritesZero()
    {
        const QByteArray entries = "IEType=I\r\nAppNo=AA/14/001/00000\r\n";
        QByteArray after;
        QCOMPARE(runUnattended(entries, QString(), 60000, after), 0);
        QCOMPARE(otherLines(after), otherLines(exchangeFixture(entries)));
        QCOMPARE(written(after, "ModalResult"), QStringLiteral("0"));
        QCOMPARE(written(after, "AppWay"), QString());
        QCOMPARE(written(after, "RLDate"), QString());
        QVERIFY(after.contains("\r\nAppWay=\r\n"));
        QVERIFY(after.contains("\r\nRLDate=\r\n"));
    }
};

QTEST_GUILESS_MAIN(StatusEndToEnd)
#include "test_e2e_clearance_status.moc"
