// Unattended clearance status runs (run mode "Auto") against pages that misbehave: each run ends
// by itself with the truth — the right result, or ModalResult 2 / 0 where there is none — and the
// exchange file keeps every other byte.

#include "tests/support/ExchangeBytes.h"
#include "tests/support/ReplicaProcess.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QUrl>

namespace {

QByteArray fixture(const QByteArray &appNo)
{
    return "; the caller's exchange file\r\n[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\n"
           "SeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\nAppNo="
        + appNo + "\r\n\r\n[Other]\r\nModalResult=5\r\n";
}

const QList<QByteArray> kWritten{"AppWay", "RLDate", "ModalResult"};

} // namespace

class UnattendedEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<ReplicaProcess> m_replica;

    struct Run {
        int exitCode = -1;
        QByteArray after;
        QByteArray stderrText;
        QByteArray trace;
        // The snapshots the run left in its default folder: each one's path and its files' bytes.
        QMap<QString, QMap<QString, QByteArray>> snapshots;
        QString value(const char *key) const
        {
            return exchangebytes::value(after, QStringLiteral("TovrinStatus"), QLatin1String(key));
        }
    };

    // One unattended lookup of appNo with GB301 at the replica address plus pageQuery (or at the
    // address page), and these extra settings lines.
    Run run(const QByteArray &appNo, const QString &pageQuery, const QByteArray &settings = {}, int limitMs = 120000,
            const std::function<void(ToolRun &)> &prepare = {}, const QByteArray &page = {})
    {
        ToolRun tool;
        tool.captureStderr = true;
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nGB301="
                           + (page.isEmpty() ? m_replica->url(QStringLiteral("/APGQ/GB301") + pageQuery).toEncoded() : page)
                           + "\n" + settings);
        tool.writeFile(QStringLiteral("Tovrin.ini"), fixture(appNo));
        if (prepare)
            prepare(tool);
        Run r;
        r.exitCode = tool.run(limitMs);
        r.after = tool.readFile(QStringLiteral("Tovrin.ini"));
        r.stderrText = tool.process.readAllStandardError();
        r.trace = tool.readFile(QStringLiteral("trace.log"));
        for (const QString &name : tool.snapshots()) {
            const QString folder = tool.snapshotRoot() + QLatin1Char('/') + name;
            QMap<QString, QByteArray> files;
            for (const QString &file : QDir(folder).entryList(QDir::Files))
                files.insert(file, tool.readSnapshotFile(name + QLatin1Char('/') + file));
            r.snapshots.insert(folder, files);
        }
        return r;
    }

    static bool othersKept(const Run &r, const QByteArray &appNo)
    {
        return exchangebytes::otherLines(r.after, "TovrinStatus", kWritten)
            == exchangebytes::otherLines(fixture(appNo), "TovrinStatus", kWritten);
    }

private slots:
    void initTestCase()
    {
        m_replica = std::make_unique<ReplicaProcess>();
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
    }

    // Outcomes that depend on the page: its policy, its speed, its page turns.
    void endsWithTheTruth_data()
    {
        QTest::addColumn<QByteArray>("appNo");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("modalResult");
        QTest::addColumn<QString>("appWay");
        QTest::addColumn<QString>("rlDate");
        // A policy that forbids eval: the scripts still fill, query and read.
        QTest::newRow("page forbids eval") << QByteArray("AA/14/001/00100") << "?csp=noeval" << QByteArray() << "1" << "C2"
                                           << "2024/03/10";
        // A query that answers 2.5 s after it was sent is read again until it shows its count.
        QTest::newRow("slow query") << QByteArray("AA/14/001/00051") << "?queryDelay=2500" << QByteArray() << "1"
                                    << "C3" << "2024/03/06";
        // A page turn slower than the pause, within the grace time: waited for.
        QTest::newRow("late page turn") << QByteArray("AA/14/001/00100") << "?turnDelay=1800"
                                        << QByteArray("[Timing]\nPageTurnGrace=3\n") << "1" << "C2" << "2024/03/10";
        // A page turn that fails, or that never comes in time: no result rather than a wrong one.
        QTest::newRow("page turn fails") << QByteArray("AA/14/001/00100") << "?turnFail=500" << QByteArray("[Timing]\nPageTurnGrace=1\n")
                                         << "2" << "" << "";
        QTest::newRow("page turn too late") << QByteArray("AA/14/001/00100") << "?turnDelay=4000"
                                            << QByteArray("[Timing]\nPageTurnGrace=1\n") << "2" << "" << "";
        // Waiting for the page instead of the clock, on a page that loads, answers and turns
        // slowly: the same result as with the designed waits.
        QTest::newRow("ready waits, slow page") << QByteArray("AA/14/001/00100") << "?delay=1500&queryDelay=1500&turnDelay=700"
                                                << QByteArray("[Timing]\nWaits=ready\n") << "1" << "C2" << "2024/03/10";
        QTest::newRow("ready waits, 1000 rows") << QByteArray("AA/14/001/01000") << "?turnDelay=200"
                                                << QByteArray("[Timing]\nWaits=ready\n") << "1" << "C1" << "2024/03/17";
        // A query that answers only after several seconds: read again until its count shows.
        QTest::newRow("query answers after 8 s") << QByteArray("AA/14/001/00051") << "?queryDelay=8000" << QByteArray()
                                                 << "1" << "C3" << "2024/03/06";
    }

    // The page's own boxes (a notice on load, as portals announce maintenance, or a question) are
    // answered at once in a run nobody watches: the lookup ends with its result, and stderr and
    // the trace say what the page said.
    void pageBoxesDoNotBlock_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("alert") << "alert";
        QTest::newRow("confirm") << "confirm";
        QTest::newRow("prompt") << "prompt";
    }
    void pageBoxesDoNotBlock()
    {
        QFETCH(QString, kind);
        const QString notice = QStringLiteral("系統維護公告");
        const Run r = run("AA/14/001/00051",
                          QStringLiteral("?noticeKind=%1&notice=%2").arg(kind, QString::fromUtf8(QUrl::toPercentEncoding(notice))),
                          ToolRun::traceSetting(), 60000);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.value("ModalResult"), QStringLiteral("1"));
        QCOMPARE(r.value("AppWay"), QStringLiteral("C3"));
        const QString said = QStringLiteral("the page's %1 box said \"%2\"").arg(kind, notice);
        QVERIFY2(QString::fromLocal8Bit(r.stderrText).contains(said), r.stderrText.constData());
        QVERIFY2(QString::fromUtf8(r.trace).contains(said), r.trace.constData());
    }
    void endsWithTheTruth()
    {
        QFETCH(QByteArray, appNo);
        QFETCH(QString, pageQuery);
        QFETCH(QByteArray, settings);
        QFETCH(QString, modalResult);
        QFETCH(QString, appWay);
        QFETCH(QString, rlDate);
        const Run r = run(appNo, pageQuery, settings);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(othersKept(r, appNo));
        QCOMPARE(r.value("ModalResult"), modalResult);
        QCOMPARE(r.value("AppWay"), appWay);
        QCOMPARE(r.value("RLDate"), rlDate);
    }

    // A result area or pager that never comes (a site that changed, here the replica's drift
    // switch) ends the run as nothing found, as designed, and one line on stderr and in the trace
    // names what is missing and points to the page check; rows shown without their pager are no
    // answer "nothing found": the run ends as 離 開(X) ends it. A count of 0 is an answer: no such line.
    void missingResultItemIsNamed_data()
    {
        QTest::addColumn<QByteArray>("appNo");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QByteArray>("named"); // empty: no line at all
        QTest::addColumn<QString>("modalResult");
        QTest::newRow("no result area") << QByteArray("AA/14/001/00051") << "?remove=queryResult"
                                        << QByteArray("no 查詢結果 (#queryResult) on page GB301 after the query") << "0";
        QTest::newRow("no pager") << QByteArray("AA/14/001/00051") << "?remove=.k-pager-info"
                                  << QByteArray("no 筆數 (#queryResult span[class=\"k-pager-info k-label\"]) on page GB301 "
                                                "after the query, which shows rows")
                                  << "2";
        QTest::newRow("nothing found") << QByteArray("AA/14/001/00000") << QString() << QByteArray() << "0";
    }
    void missingResultItemIsNamed()
    {
        QFETCH(QByteArray, appNo);
        QFETCH(QString, pageQuery);
        QFETCH(QByteArray, named);
        QFETCH(QString, modalResult);
        const Run r = run(appNo, pageQuery, "[Timing]\nPagerRetry=1\n[Trace]\nFile=trace.log\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(othersKept(r, appNo));
        QCOMPARE(r.value("ModalResult"), modalResult);
        if (named.isEmpty()) {
            QVERIFY2(!r.stderrText.contains("--check-pages"), r.stderrText.constData());
            QVERIFY(!r.trace.contains(" missing    "));
            QVERIFY(r.snapshots.isEmpty()); // an answer without rows is no failure
            return;
        }
        QCOMPARE(r.snapshots.size(), 1);
        const QByteArray line = "tovrin-lookup: " + named + "; nothing was read. If the site has changed, run "
                                                            "tovrin-lookup --check-pages\n";
        QVERIFY2(r.stderrText.contains(line), r.stderrText.constData());
        QCOMPARE(r.stderrText.count("--check-pages"), 1);
        QVERIFY2(r.trace.contains(QByteArray(" missing    ") + named), r.trace.constData());
    }

    // A grid of 10 rows a page whose pager shows no range: the designed 50 a page are read, and row
    // 11 is not there. The harvest ends at once as a failed read, as "離 開(X)" ends it, with the
    // reason on stderr and in the trace; no result is claimed.
    void rowThatReadsNothingEndsTheRun()
    {
        const Run r = run("AA/14/001/00025", QStringLiteral("?rowsPerPage=10&pagerRange=0"), "[Trace]\nFile=trace.log\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(othersKept(r, "AA/14/001/00025"));
        QCOMPARE(r.value("ModalResult"), QStringLiteral("2"));
        QCOMPARE(r.value("AppWay"), QString());
        QCOMPARE(r.value("RLDate"), QString());
        const QByteArray reason = QStringLiteral("查詢結果第 11 筆讀不到資料").toLocal8Bit();
        QVERIFY2(r.stderrText.contains(reason), r.stderrText.constData());
        QVERIFY2(r.trace.contains(QStringLiteral("第 11 筆").toUtf8()), r.trace.right(2000).constData());
        QVERIFY(r.trace.contains("write      TovrinStatus: ModalResult=2"));
    }

    // A page that never loads: the run goes on as after any failed navigation, finding nothing,
    // and writes what an answer without rows writes (ModalResult 0); one line on stderr and in the
    // trace names the page and why, so that the caller's log tells the two apart. A server that
    // accepts the connection and never answers fails at the navigation deadline (a minute at least).
    void pageThatDoesNotLoad_data()
    {
        QTest::addColumn<QString>("fault"); // "refused", or the replica's fault parameters
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("connection refused") << "refused" << "connection refused" << 120000;
        QTest::newRow("HTTP 500") << "?fail=500" << "HTTP status 500" << 120000;
        QTest::newRow("no answer") << "?hang=1" << "no answer within 60 s" << 150000;
    }
    void pageThatDoesNotLoad()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(int, limitMs);
        QByteArray page;
        if (fault == QLatin1String("refused")) {
            // A port that was free a moment ago: nothing listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            page = "http://127.0.0.1:" + QByteArray::number(probe.serverPort()) + "/APGQ/GB301";
            probe.close();
        } else {
            page = m_replica->url(QStringLiteral("/APGQ/GB301") + fault).toEncoded();
        }
        const Run r = run("AA/14/001/00051", QString(), "[Trace]\nFile=trace.log\n", limitMs, {}, page);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(othersKept(r, "AA/14/001/00051"));
        QCOMPARE(r.value("ModalResult"), QStringLiteral("0"));
        const QByteArray line = "the page " + page + " did not load: " + reason.toUtf8() + "\n";
        QVERIFY2(r.stderrText.contains(line), r.stderrText.constData());
        QCOMPARE(r.stderrText.count(line), 1);
        QVERIFY2(r.trace.contains("failed " + page + ": " + reason.toUtf8() + "\n"), r.trace.constData());
        // The missing form it then shows is told after the load that failed, which is named first.
        const QByteArray then = "tovrin-lookup: the page " + page + " did not load (" + reason.toUtf8()
                                + "); then: no " + QStringLiteral("報單號碼").toLocal8Bit() + " (#declNo) on page GB301";
        QVERIFY2(r.stderrText.contains(then), r.stderrText.constData());
        QVERIFY(r.stderrText.indexOf(line) < r.stderrText.indexOf(then));
        QCOMPARE(r.snapshots.size(), 1);
        const QJsonObject record = QJsonDocument::fromJson(r.snapshots.first().value(QStringLiteral("run.json"))).object();
        QCOMPARE(record.value(QStringLiteral("loadError")).toString(), reason);
        QVERIFY(record.value(QStringLiteral("failure")).toString().startsWith(QString::fromLocal8Bit(then.mid(15))));
    }

    // A page that loads writes no such line, and a lookup that succeeds keeps no snapshot.
    void pageThatLoadsLogsNoFailure()
    {
        const Run r = run("AA/14/001/00051", QString());
        QCOMPARE(r.value("ModalResult"), QStringLiteral("1"));
        QVERIFY2(!r.stderrText.contains("did not load"), r.stderrText.constData());
        QVERIFY(r.snapshots.isEmpty());
        QVERIFY2(!r.stderrText.contains("kept in"), r.stderrText.constData());
    }

    // A page whose result area is gone (a site that changed, here the drift switch): the run ends
    // as designed and keeps one snapshot of the page as it stood, after its scripts (the number
    // the run filled in, the query's own note), with the run's record and trace, named on stderr.
    // The exchange file is byte for byte what a run without snapshots leaves.
    void failureKeepsWhatThePageShowed()
    {
        const QByteArray settings = "[Timing]\nPagerRetry=1\n";
        const Run off = run("AA/14/001/00051", QStringLiteral("?remove=queryResult"), settings + "[Snapshots]\nFolder=\n");
        const Run r = run("AA/14/001/00051", QStringLiteral("?remove=queryResult"), settings);
        QVERIFY(off.snapshots.isEmpty());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.after, off.after);
        QCOMPARE(r.value("ModalResult"), QStringLiteral("0"));

        QCOMPARE(r.snapshots.size(), 1);
        const QString folder = r.snapshots.firstKey();
        const QMap<QString, QByteArray> files = r.snapshots.first();
        QVERIFY2(QRegularExpression(QStringLiteral("/[0-9]{8}T[0-9]{6}Z-status-[0-9]+$")).match(folder).hasMatch(), qPrintable(folder));
        QVERIFY2(r.stderrText.contains("tovrin-lookup: what the page showed is kept in " + folder.toLocal8Bit() + "\n"),
                 r.stderrText.constData());
        QVERIFY2(!off.stderrText.contains("kept in"), off.stderrText.constData());

        const QByteArray page = files.value(QStringLiteral("page.html"));
        QVERIFY2(page.startsWith("<!DOCTYPE html>\n<html"), page.left(200).constData());
        QVERIFY(page.contains(QStringLiteral("進口報單通關流程查詢").toUtf8()));
        QVERIFY2(page.contains("value=\"AA/14/001/00051\""), page.constData()); // what the run filled in
        QVERIFY(page.contains("id=\"GB301_SEARCH\""));
        QVERIFY(!page.contains("id=\"queryResult\""));
        const QJsonObject record = QJsonDocument::fromJson(files.value(QStringLiteral("run.json"))).object();
        QCOMPARE(record.value(QStringLiteral("lookup")).toString(), QStringLiteral("status"));
        QVERIFY(record.value(QStringLiteral("failure")).toString().startsWith(QStringLiteral("no 查詢結果 (#queryResult) on page GB301")));
        QVERIFY(record.value(QStringLiteral("finalAddress")).toString().endsWith(QStringLiteral("/APGQ/GB301?remove=queryResult")));
        QCOMPARE(record.value(QStringLiteral("keys")).toObject().value(QStringLiteral("AppNo")).toString(),
                 QStringLiteral("AA/14/001/00051"));
        QVERIFY(!record.value(QStringLiteral("keys")).toObject().contains(QStringLiteral("Section")));
        QVERIFY(!record.value(QStringLiteral("version")).toString().isEmpty());
        // Without [Trace] File the run's lines are there all the same.
        const QByteArray trace = files.value(QStringLiteral("trace.txt"));
        for (const char *kind : {" navigate ", " script ", " completion ", " missing ", " failure "})
            QVERIFY2(trace.contains(kind), kind);
        // A picture where the platform gives one; otherwise the record says why not.
        QVERIFY(files.contains(QStringLiteral("view.png"))
                || record.value(QStringLiteral("notes")).toArray().first().toString().startsWith(QStringLiteral("no picture")));
    }

    // A file whose character set is unusable (no byte-order mark, an Encoding no set has) would
    // refuse every write: the lookup does not run, nobody is asked, the setting is named on stderr,
    // and ModalResult=2 goes into the section (ASCII), so that no earlier code stands for this run.
    void refusedWriteDoesNotWaitForAPerson()
    {
        const Run r = run("AA/14/001/00051", QString(), "[Exchange]\nEncoding=bogus\n", 60000);
        QCOMPARE(r.exitCode, 0);
        QByteArray expected = fixture("AA/14/001/00051");
        expected.replace("AppNo=AA/14/001/00051\r\n", "AppNo=AA/14/001/00051\r\nModalResult=2\r\n");
        QCOMPARE(r.after, expected);
        QVERIFY2(r.stderrText.contains("[Exchange] Encoding=bogus in "), r.stderrText.constData());
    }

    // Nothing found (no code of its own, 0) and a file that refuses the write: nobody is there to
    // try again, so the run ends at once (not at the run deadline, minutes later) with the reason
    // on stderr, and no box waits.
    void refusedWriteEndsTheRun()
    {
        const Run r = run("AA/14/001/00000", QString(), ToolRun::traceSetting(), 60000, [&](ToolRun &tool) {
            QFile::setPermissions(tool.exchangePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.after, fixture("AA/14/001/00000"));
        QVERIFY2(r.stderrText.contains("Unable to write to "), r.stderrText.constData());
        // No box waited, and the run deadline never came.
        const QString trace = QString::fromUtf8(r.trace);
        QVERIFY2(!trace.contains(QRegularExpression(QStringLiteral("\\n *\\d+ (box|deadline) "))), r.trace.constData());
        QVERIFY2(trace.contains(QRegularExpression(QStringLiteral("\\n *\\d+ close +2\\n"))), r.trace.constData());
    }

    // A read-only exchange file: the refusal, with the system's reason, is shown in a box that
    // closes by itself (its text on stderr), the run ends, and the file is as it was.
    void readOnlyExchangeFile()
    {
        QString path;
        const Run r = run("AA/14/001/00051", QString(), {}, 60000, [&](ToolRun &tool) {
            path = tool.exchangePath();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.after, fixture("AA/14/001/00051"));
        QVERIFY2(r.stderrText.contains(QByteArray("Unable to write to ") + QFile::encodeName(path) + ": "),
                 r.stderrText.constData());
        QVERIFY2(r.stderrText.contains("Permission denied"), r.stderrText.constData());
    }

    // A UTF-16 exchange file of odd length whose last line is in the section written: the results
    // go in and the stray last byte stays the file's last byte; no other byte moves.
    void oddLengthUtf16File()
    {
        const QByteArray appNo = "AA/14/001/00051";
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        const QByteArray text = utf16.encode(QString::fromUtf8(fixture(appNo)).replace(
            QStringLiteral("\r\n\r\n[Other]\r\nModalResult=5\r\n"), QStringLiteral("\r\n")));
        const QByteArray before = QByteArray("\xFF\xFE", 2) + text + '\xD8';
        const Run r = run(appNo, QString(), {}, 60000, [&](ToolRun &tool) { tool.writeFile(QStringLiteral("Tovrin.ini"), before); });
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.after.endsWith('\xD8'));
        QCOMPARE(r.after.size() % 2, 1);
        QVERIFY(r.after.startsWith(before.left(before.size() - 1)));
        const QString written = QStringDecoder(QStringDecoder::Utf16LE).decode(r.after.mid(2, r.after.size() - 3));
        QVERIFY2(written.endsWith(QStringLiteral("AppNo=AA/14/001/00051\r\nAppWay=C3\r\nRLDate=2024/03/06\r\nModalResult=1\r\n")),
                 qPrintable(written));
    }

    // The support trace and a quiet stderr: every kind of step leaves a line in the trace, and the
    // engine's start-up dump stays off stderr.
    void traceAndQuietStderr()
    {
        const Run r = run("AA/14/001/00051", QString(), "[Trace]\nFile=trace.log\n");
        QCOMPARE(r.value("ModalResult"), QStringLiteral("1"));
        for (const char *kind : {" start ", " navigate ", " navigated ", " tick ", " script ", " completion ", " unattended ",
                                 " write ", " close "})
            QVERIFY2(r.trace.contains(kind), kind);
        QVERIFY(r.trace.contains("document.getElementById('declNo').value='AA/14/001/00051';"));
        QVERIFY2(!r.stderrText.contains("Init Parameters"), r.stderrText.constData());
        QVERIFY2(!r.stderrText.contains("GL Type"), r.stderrText.constData());
    }
};

QTEST_GUILESS_MAIN(UnattendedEndToEnd)
#include "test_e2e_unattended.moc"
