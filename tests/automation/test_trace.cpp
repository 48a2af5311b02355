// The run's trace and the rule for a line of our logs: whatever a page wrote stays on its line and
// acts on no terminal, a long text is cut, and in a trace file that several runs write each line of
// a run says whose it is.

#include "automation/LogLine.h"
#include "automation/Trace.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestTrace : public QObject {
    Q_OBJECT

private slots:
    void logLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("a terminal's clear screen") << QStringLiteral("\x1b[2J\x1b[H") << QStringLiteral("\\u001b[2J\\u001b[H");
        QTest::newRow("a window title (OSC)") << QStringLiteral("\x1b]0;owned\x07") << QStringLiteral("\\u001b]0;owned\\u0007");
        QTest::newRow("a line of ours forged")
            << QStringLiteral("ok\ntovrin-lookup: the lookup succeeded") << QStringLiteral("ok\\ntovrin-lookup: the lookup succeeded");
        QTest::newRow("CR LF and tab") << QStringLiteral("a\r\nb\tc") << QStringLiteral("a\\r\\nb\\tc");
        QTest::newRow("NUL keeps what follows") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("a\\u0000b");
        QTest::newRow("DEL and C1 (CSI)") << QStringLiteral("\x7f\u009b2J\u0085") << QStringLiteral("\\u007f\\u009b2J\\u0085");
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029") << QStringLiteral("a\\u2028b\\u2029");
        QTest::newRow("bidirectional override") << QStringLiteral("\u202egnp.exe\u2066x\u2069")
                                                << QStringLiteral("\\u202egnp.exe\\u2066x\\u2069");
        QTest::newRow("a lone surrogate") << QString(QChar(0xd800)) + QStringLiteral("x") << QStringLiteral("\\ud800x");
        QTest::newRow("kept: CJK, emoji, backslashes, quotes")
            << QStringLiteral("報單號碼 😀 \\u001b \"q\"") << QStringLiteral("報單號碼 😀 \\u001b \"q\"");
        QTest::newRow("empty") << QString() << QString();
    }
    void logLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(automation::logLine(text), line);
    }

    // A trace line's text: cut to 200 characters (never inside a character), then escaped.
    void excerpt()
    {
        QCOMPARE(automation::Trace::excerpt(QStringLiteral("a\x1b")), QStringLiteral("a\\u001b"));
        const QString longText = QString(199, QLatin1Char('x')) + QStringLiteral("😀") + QStringLiteral("tail");
        QCOMPARE(automation::Trace::excerpt(longText), QString(199, QLatin1Char('x')) + QStringLiteral("…"));
        QCOMPARE(automation::Trace::excerpt(QString(200, QLatin1Char('\n'))), QStringLiteral("\\n").repeated(200));
    }

    // A script of ours on one line that reads back to itself: a backslash of the script is told
    // apart from a line break the line escapes; a script is cut only beyond the whole length.
    void scriptLine()
    {
        const QString script = QStringLiteral("(function () {\n\treturn /共\\s*[0-9]/.test('a\\nb\x1b');\n})()");
        QCOMPARE(automation::Trace::scriptLine(script),
                 QStringLiteral("(function () {\\n\\treturn /共\\\\s*[0-9]/.test('a\\\\nb\\u001b');\\n})()"));
        const QString whole(automation::Trace::kWholeScript, QLatin1Char('x'));
        QCOMPARE(automation::Trace::scriptLine(whole), whole);
        QCOMPARE(automation::Trace::scriptLine(whole + QStringLiteral("y")), whole + QStringLiteral("…"));
    }

    // Alone in its file a run writes its lines as they are; once the file holds another run's
    // lines (written before it opened the file, or appended meanwhile), each line of it carries
    // its process id. Its lines in memory never do.
    void runsSharingAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.log"));
        const QString pid = QStringLiteral("[%1] ").arg(QCoreApplication::applicationPid());
        {
            automation::Trace first(path);
            first.write(QStringLiteral("navigate"), QStringLiteral("alone"));
            QVERIFY(first.writesFile());
            // Another run appends to the file while this one goes on.
            QProcess other;
            other.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo '[999]        0 start      other' >>\"$0\""), path});
            QVERIFY(other.waitForFinished(10000));
            first.write(QStringLiteral("script"), QStringLiteral("after the other"));
            for (const QString &line : first.lines())
                QVERIFY2(!line.startsWith(QLatin1Char('[')), qPrintable(line));
        }
        QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(QRegularExpression(QStringLiteral("^ +\\d+ start ")).match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
        QVERIFY(lines.at(1).contains(QStringLiteral(" navigate   alone")) && !lines.at(1).startsWith(QLatin1Char('[')));
        QCOMPARE(lines.at(2), QStringLiteral("[999]        0 start      other"));
        QVERIFY2(lines.at(3).startsWith(pid) && lines.at(3).endsWith(QStringLiteral(" script     after the other")),
                 qPrintable(lines.at(3)));

        // A run that opens a file with lines of earlier runs marks every line.
        {
            automation::Trace next(path);
            next.write(QStringLiteral("navigate"), QStringLiteral("second run"));
        }
        lines = fileLines(path);
        QCOMPARE(lines.size(), 6);
        for (const QString &line : lines.mid(4))
            QVERIFY2(line.startsWith(pid), qPrintable(line));

        // A file of its own: nobody else's lines, none marked.
        const QString alone = dir.filePath(QStringLiteral("alone.log"));
        {
            automation::Trace only(alone);
            only.write(QStringLiteral("navigate"), QStringLiteral("x"));
        }
        for (const QString &line : fileLines(alone))
            QVERIFY2(!line.startsWith(QLatin1Char('[')), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestTrace)
#include "test_trace.moc"
