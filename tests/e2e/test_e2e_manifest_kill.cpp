// The manifest's write-back killed at random moments: the real executable under an X server saves
// a manifest with its container list (Alt+S typed by xdotool), and is killed with SIGKILL at a
// random delay after its trace shows the write-back has begun. Whenever it dies, the exchange file
// is the caller's file as it was or the file with the whole new result, never the new values beside
// the old container list. The caller's file is made large, so that one write-back takes long
// enough for the kills to land inside it.

#include "tests/support/EndToEndTest.h"
#include "tests/support/ToolRun.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

const QString kCaption = QStringLiteral("艙單資料查詢");

QByteArray exchangeFixture()
{
    QByteArray bytes = "; exchange file of the brokerage application\r\n"
                       "[System]\r\nSection=TovrinMFT\r\nDelayTime=1\r\n\r\n"
                       "[TovrinMFT]\r\nRegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=1\r\nGetContainer=Y\r\n"
                       "AdvanceSave=N\r\n16054=OLD SHIP\r\nContainer=OLD1||OLD2\r\n\r\n"
                       "[Archive]\r\n";
    // The caller's own history: some megabytes that every write must carry over byte for byte.
    for (int i = 0; i < 60000; ++i)
        bytes += "Entry" + QByteArray::number(i) + "=" + QByteArray(90, char('a' + i % 26)) + "\r\n";
    return bytes;
}

// Milliseconds of the first trace line of this kind (its text starting so), or -1.
qint64 traceTime(const QByteArray &trace, const QByteArray &kind, const QByteArray &textStart = {})
{
    const QRegularExpression line(QStringLiteral("^\\s*(\\d+) %1\\s+%2").arg(QString::fromLatin1(kind),
                                                                          QRegularExpression::escape(QString::fromUtf8(textStart))),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(trace));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

class ManifestKillEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    ManifestKillEndToEnd() : EndToEndTest(Display::Needed) {}

private:
    QByteArray m_before;

    // Starts the tool, waits until the query has been answered, and types Alt+S until the write-back
    // begins (a Save before the page shows its values writes nothing and shows a box, which is
    // dismissed). Empty once the trace shows the write-back (the tool then runs on by itself);
    // otherwise what went wrong.
    QString startAndSave(ToolRun &tool)
    {
        tool.captureStderr = true;
        tool.writeFile(QStringLiteral("Tovrin.ini"), m_before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nManifestEntry=" + replica().url(QStringLiteral("/DBQ/manifest")).toEncoded()
                           + "\n[Exchange]\nEncoding=UTF-8\n[Timing]\nWaits=ready\n[Trace]\nFile=trace.log\n");
        const auto trace = [&tool] { return tool.readFile(QStringLiteral("trace.log")); };
        const auto failed = [&](const char *what) {
            // The trace's end, without the ready-wait polls, goes to the log.
            QStringList lines;
            for (const QByteArray &line : trace().split('\n'))
                if (!line.contains(" poll ") && !line.contains(" tick "))
                    lines << QString::fromUtf8(line);
            qInfo("%s", qPrintable(lines.mid(std::max<qsizetype>(0, lines.size() - 25)).join(QLatin1Char('\n'))));
            return QString::fromLatin1(what);
        };
        if (tool.startOnDisplay(60000).isEmpty()) {
            qInfo("tool state %d, exit code %d: %s", int(tool.process.state()), tool.process.exitCode(),
                  tool.process.readAllStandardError().right(2000).constData());
            return failed("the dialog window did not appear");
        }
        // The dialog by its caption: the tool may show another window of its own first.
        const QString pid = QString::number(tool.process.processId());
        if (!waitFor([&] {
                tool.window = ToolRun::xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", kCaption}).section(QLatin1Char('\n'), 0, 0);
                return !tool.window.isEmpty();
            }, 30000, 100))
            return failed("no window with the dialog's caption");
        if (!waitFor([&] { return traceTime(trace(), "completion", "query:") >= 0; }, 60000))
            return failed("the query did not complete");
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QByteArray seen = trace();
            const int keys = int(seen.count(" key "));
            const int boxes = int(seen.count(" box "));
            tool.pressKeys(QStringLiteral("alt+s"));
            // A key that never reached the window (focus not yet there) is typed again.
            if (!waitFor([&] { return trace().count(" key ") > keys; }, 5000))
                continue;
            bool boxed = false;
            if (!waitFor([&] {
                    const QByteArray t = trace();
                    boxed = t.count(" box ") > boxes;
                    return boxed || traceTime(t, "write") >= 0;
                }, 30000, 1))
                return failed("Alt+S led neither to a write-back nor to a box");
            if (!boxed)
                return {};
            if (!dismissBoxes(tool))
                return failed("the box did not close");
        }
        return failed("every Save came too early");
    }

    // Presses Return in the box that a Save before the page was ready brought up, until it has gone.
    static bool dismissBoxes(const ToolRun &tool)
    {
        const QString pid = QString::number(tool.process.processId());
        // A box carries the tool's title as its caption.
        const auto boxes = [&] {
            return ToolRun::xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^tovrin-lookup$"})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        if (!waitFor([&] { return !boxes().isEmpty(); }, 10000, 100)) {
            qInfo("no box among the windows of the tool; its dialog is %s", qPrintable(tool.window));
            return false;
        }
        QStringList open;
        if (waitFor([&] {
                open = boxes();
                for (const QString &window : open) {
                    ToolRun::xdotool({"windowfocus", "--sync", window});
                    ToolRun::xdotool({"key", "--clearmodifiers", "Return"});
                }
                return open.isEmpty();
            }, 20000, 300))
            return true;
        qInfo("still open: %s; the dialog is %s", qPrintable(open.join(QLatin1Char(' '))), qPrintable(tool.window));
        return false;
    }

    // Polls until the condition holds, every pollMs; false when the limit has passed.
    static bool waitFor(const std::function<bool()> &condition, int limitMs, int pollMs = 50)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > limitMs)
                return false;
            QThread::msleep(pollMs);
        }
        return true;
    }

    void setUpCase() override { m_before = exchangeFixture(); }

private slots:

    void oldFileOrNewNeverMixed()
    {
        // One run to its end: the new file, and how long its write-back takes from the trace's
        // "write" to its "close".
        QByteArray after;
        qint64 writeMs = 0;
        {
            ToolRun tool;
            const QString problem = startAndSave(tool);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QVERIFY(tool.waitForExit(60000));
            after = tool.readFile(QStringLiteral("Tovrin.ini"));
            const QByteArray trace = tool.readFile(QStringLiteral("trace.log"));
            writeMs = traceTime(trace, "close") - traceTime(trace, "write");
        }
        QVERIFY(after != m_before);
        QVERIFY(after.contains("\r\n16054=") && !after.contains("16054=OLD SHIP"));
        QVERIFY(!after.contains("Container=OLD1||OLD2"));
        QVERIFY(after.endsWith(m_before.mid(m_before.indexOf("[Archive]"))));
        QVERIFY2(writeMs >= 0, "no write-back in the trace");
        qInfo("one write-back: %lld ms", writeMs);

        // Kills at random moments from the start of the write-back to its usual end,
        // until enough of them have landed inside it (the trace shows "write" but no "close").
        const int spanMs = int(std::max<qint64>(writeMs, 20));
        int inside = 0;
        int oldFiles = 0;
        int newFiles = 0;
        for (int run = 0; run < 20 && inside < 10; ++run) {
            ToolRun tool;
            const QString problem = startAndSave(tool);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            const int delayMs = QRandomGenerator::global()->bounded(spanMs + 1);
            QThread::msleep(delayMs);
            ::kill(pid_t(tool.process.processId()), SIGKILL);
            tool.process.waitForFinished(10000);
            const QByteArray trace = tool.readFile(QStringLiteral("trace.log"));
            if (traceTime(trace, "close") < 0)
                ++inside;
            const QByteArray file = tool.readFile(QStringLiteral("Tovrin.ini"));
            QVERIFY2(file == m_before || file == after,
                     qPrintable(QStringLiteral("killed %1 ms into the write-back: a mixed file (%2 bytes)").arg(delayMs).arg(file.size())));
            (file == m_before ? oldFiles : newFiles) += 1;
        }
        qInfo("kills inside the write-back: %d; old files %d, new files %d", inside, oldFiles, newFiles);
        QVERIFY2(inside >= 5, "too few kills landed inside the write-back to tell");
    }
};

QTEST_GUILESS_MAIN(ManifestKillEndToEnd)
#include "test_e2e_manifest_kill.moc"
