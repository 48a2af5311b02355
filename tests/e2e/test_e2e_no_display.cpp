// The real executable started as the calling application starts it on a machine where no display
// answers and no platform is named: it runs unattended on the offscreen platform (said once on
// stderr) and exits with 0. A lookup that needs a person at a step ends at once as its leave or
// cancel button does, stderr naming the step, long before the run deadline. Also where a run's
// settings come from: the machine's file, then the user's, key by key.

#include "tests/support/EndToEndTest.h"
#include "tests/support/ExchangeBytes.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {

QByteArray exchangeFor(const QByteArray &section, const QByteArray &keys)
{
    return "; the caller's file\r\n[System]\r\nSection=" + section + "\r\nDelayTime=1\r\n\r\n[" + section + "]\r\n" + keys
        + "\r\n[Other]\r\nModalResult=5\r\n";
}

// An X display number nothing listens on here.
QString deadDisplay()
{
    int n = 87;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        ++n;
    return QStringLiteral(":%1").arg(n);
}

} // namespace

class NoDisplayEndToEnd : public EndToEndTest {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        qint64 ms = 0;
        QByteArray after;
        QString err;
    };

    // One run with no display and no platform: DISPLAY names a display nothing listens on.
    Run run(ToolRun &tool, const QByteArray &exchange, const QByteArray &settings)
    {
        tool.captureStderr = true;
        tool.unsetEnvironment = {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("WAYLAND_DISPLAY")};
        tool.environment.insert(QStringLiteral("DISPLAY"), deadDisplay());
        tool.writeFile(QStringLiteral("Tovrin.ini"), exchange);
        if (!settings.isNull())
            tool.writeFile(QStringLiteral("settings.ini"), settings);
        QElapsedTimer clock;
        clock.start();
        Run r;
        r.exitCode = tool.run(120000);
        r.ms = clock.elapsed();
        r.after = tool.readFile(QStringLiteral("Tovrin.ini"));
        r.err = QString::fromLocal8Bit(tool.process.readAllStandardError());
        return r;
    }

    QByteArray page(const char *role, const QString &path) const
    {
        return QByteArray("[Pages]\n") + role + '=' + replica().url(path).toEncoded() + "\n[Exchange]\nEncoding=UTF-8\n";
    }

private slots:
    // Each lookup as the caller starts it, with nobody there: the result where the lookup ends by
    // itself, else the step a person was needed for and the lookup's own way out.
    void runsOffscreenAndEndsAtAPersonsStep_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("modalResult"); // "" : the section keeps its keys as they were
        QTest::addColumn<QString>("line");        // stderr's line about the person's step; "" : none
        QTest::newRow("status, ends by itself") << QByteArray("TovrinStatus")
                                                << QByteArray("SeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\n"
                                                              "IEType=I\r\nAppNo=AA/14/001/00051\r\n")
                                                << QByteArray("GB301") << "/APGQ/GB301" << "1" << "";
        QTest::newRow("status, run mode NotDo")
            << QByteArray("TovrinStatus")
            << QByteArray("SeaOrAir=1\r\nVCode=NotDo\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\nAppNo=AA/14/001/00051\r\n")
            << QByteArray("GB301") << "/APGQ/GB301" << "2"
            << "nobody is there to confirm with Alt+O (run mode NotDo keeps 取回資料(O) hidden) (read: 51 rows: AppWay C3, "
               "RLDate 2024/03/06, not written); it ends as 「離 開(X)」 does.";
        QTest::newRow("gb319") << QByteArray("TovrinGB319") << QByteArray("MAWBNo=297-12345675\r\nHAWBNo=TPE12345678\r\n")
                               << QByteArray("GB319") << "/APGQ/GB319" << ""
                               << "nobody is there to read the flow on the page and leave with 離 開(X); it ends as 「離 開(X)」 does.";
        QTest::newRow("manifest") << QByteArray("TovrinMFT")
                                  << QByteArray("RegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=1\r\nGetContainer=Y\r\n")
                                  << QByteArray("ManifestEntry") << "/DBQ/manifest" << ""
                                  << "nobody is there to press 存 檔(S) once the manifest is shown; it ends as 「關 閉(&X)」 does.";
        QTest::newRow("vessel") << QByteArray("TovrinVesReg") << QByteArray("RegCode=KEL2403\r\n") << QByteArray("VesselRegister")
                                << "/DBQ/vesselRegister" << "2"
                                << "nobody is there to press 取得資料(G) once the registration is shown; it ends as 「關 閉(X)」 does.";
        QTest::newRow("company") << QByteArray("TovrinTWCO") << QByteArray("TWCOCode=90000015\r\n") << QByteArray("CompanyBasic")
                                 << "/fb/web/queryBasicf.do?picCode=1" << "2"
                                 << "nobody is there to type the picture code and start the query on the trade bureau's page; it "
                                    "ends as 「取 消」 does.";
    }
    void runsOffscreenAndEndsAtAPersonsStep()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, role);
        QFETCH(QString, path);
        QFETCH(QString, modalResult);
        QFETCH(QString, line);
        ToolRun tool;
        const QByteArray before = exchangeFor(section, keys);
        const Run r = run(tool, before, page(role.constData(), path));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Not at the run deadline of five minutes: at the step.
        QVERIFY2(r.ms < 60000, qPrintable(QStringLiteral("%1 ms\n").arg(r.ms) + r.err));
        QCOMPARE(r.err.count(QStringLiteral("no display answers (DISPLAY=%1, WAYLAND_DISPLAY unset); the lookup runs unattended "
                                            "on the offscreen platform.\n")
                                 .arg(deadDisplay())),
                 1);
        QVERIFY2(!r.err.contains(QStringLiteral("run deadline")), qPrintable(r.err));
        if (line.isEmpty())
            QVERIFY2(!r.err.contains(QStringLiteral("nobody is there")), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(QStringLiteral("tovrin-lookup: ") + line + QLatin1Char('\n')), qPrintable(r.err));
        const QString section16 = QString::fromLatin1(section);
        if (modalResult.isEmpty()) {
            QCOMPARE(r.after, before);
            return;
        }
        QCOMPARE(exchangebytes::value(r.after, section16, QStringLiteral("ModalResult")), modalResult);
        if (modalResult == QLatin1String("1"))
            QCOMPARE(exchangebytes::value(r.after, section16, QStringLiteral("AppWay")), QStringLiteral("C3"));
        else
            QCOMPARE(exchangebytes::otherLines(r.after, section, {"ModalResult"}), exchangebytes::otherLines(before, section, {"ModalResult"}));
    }

    // The page check, help and version need no display either; the check says nothing about one.
    void checkHelpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("--check-pages") << QStringList{"--check-pages", "--lookup", "gb319", "--settings", "<settings>"};
    }
    void checkHelpAndVersion()
    {
        QFETCH(QStringList, arguments);
        ToolRun tool;
        tool.writeFile(QStringLiteral("settings.ini"), page("GB319", QStringLiteral("/APGQ/GB319")));
        arguments.replaceInStrings(QStringLiteral("<settings>"), tool.path(QStringLiteral("settings.ini")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), deadDisplay());
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(tool.path(QStringLiteral("tovrin-lookup")), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(err));
        QVERIFY(!process.readAllStandardOutput().isEmpty());
        QVERIFY2(!err.contains(QStringLiteral("display")), qPrintable(err));
    }

    // The machine's settings ($XDG_CONFIG_DIRS/tovrin-lookup/settings.ini) are read first, then the
    // user's file beside the executable, whose keys win key by key: here the user's page address
    // over the machine's dead one, while the machine's trace file (beside the machine's file) stands.
    void machineSettingsUnderTheUsers()
    {
        ToolRun tool;
        QVERIFY(QDir(tool.dir.path()).mkpath(QStringLiteral("etc/tovrin-lookup")));
        tool.writeFile(QStringLiteral("etc/tovrin-lookup/settings.ini"),
                       "[Pages]\nGB301=http://127.0.0.1:9/APGQ/GB301\n[Trace]\nFile=machine-trace.log\n");
        tool.environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), tool.path(QStringLiteral("etc")));
        const QByteArray before = exchangeFor("TovrinStatus", "SeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\n"
                                                              "IEType=I\r\nAppNo=AA/14/001/00051\r\n");
        const Run r = run(tool, before, "[pages]\ngb301=" + replica().url(QStringLiteral("/APGQ/GB301")).toEncoded() + "\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(exchangebytes::value(r.after, QStringLiteral("TovrinStatus"), QStringLiteral("AppWay")), QStringLiteral("C3"));
        QVERIFY(tool.readFile(QStringLiteral("etc/tovrin-lookup/machine-trace.log")).contains("write      TovrinStatus: AppWay=C3"));
        QVERIFY(!tool.exists(QStringLiteral("machine-trace.log")));
    }
};

QTEST_GUILESS_MAIN(NoDisplayEndToEnd)
#include "test_e2e_no_display.moc"
