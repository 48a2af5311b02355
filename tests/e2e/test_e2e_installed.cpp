// The tool as installed by `cmake --install` into a temporary prefix: the files lie in the usual
// places (the browser-test pages stay out), the installed replica server serves its installed
// pages, and the installed executable answers an unattended status lookup through the exchange file
// and settings file that its options name, writing nothing beside itself and nothing on stderr.
#include "exchange/ExchangeFile.h"
#include "tests/support/ReplicaProcess.h"
#include "tests/support/ToolHome.h"

#include <QDateTime>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#if !defined(TOVRIN_BUILD_DIR) || !defined(TOVRIN_CMAKE_COMMAND)
#error "TOVRIN_BUILD_DIR and TOVRIN_CMAKE_COMMAND must name the build tree and cmake"
#endif

namespace {

QStringList listing(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// As a user starts the tool: on the test's X server (or headless, offscreen), in a home of the
// run's own, and, as in a root shell or a session without one, with no XDG_RUNTIME_DIR. The embedded
// browser refuses its sandbox as root.
QProcessEnvironment userEnvironment(const ToolHome &home, const QString &platform = QStringLiteral("xcb"))
{
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

} // namespace

class InstalledEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;

    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TOVRIN_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(TOVRIN_BUILD_DIR), QStringLiteral("--prefix"),
                       m_prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("tool") << "bin/tovrin-lookup" << true;
        QTest::newRow("replica server") << "bin/tovrin-replica" << true;
        QTest::newRow("replica page") << "share/tovrin-replica/pages/APGQ/GB301.html" << false;
        QTest::newRow("replica asset") << "share/tovrin-replica/pages/assets/replica.js" << false;
        QTest::newRow("README") << "share/doc/tovrin-lookup/README.md" << false;
        QTest::newRow("tool's manual page") << "share/man/man1/tovrin-lookup.1.gz" << false;
        QTest::newRow("replica's manual page") << "share/man/man1/tovrin-replica.1.gz" << false;
        QTest::newRow("copyright") << "share/doc/tovrin-lookup/copyright" << false;
        QTest::newRow("changelog") << "share/doc/tovrin-lookup/changelog.gz" << false;
        QTest::newRow("replica's README") << "share/doc/tovrin-replica/README.md" << false;
    }
    void layout()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        QCOMPARE(info.isExecutable(), executable);
    }

    // Pages for the browser tests only: never installed.
    void noTestPages()
    {
        QVERIFY(QFileInfo(installed(QStringLiteral("share/tovrin-replica/pages"))).isDir());
        QVERIFY(!QFileInfo::exists(installed(QStringLiteral("share/tovrin-replica/pages/automation"))));
    }

    // Without --root the installed server serves the installed pages, not the source tree's.
    void replicaServesInstalledPages()
    {
        const QByteArray marker = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + " installed\n";
        QVERIFY(writeFile(installed(QStringLiteral("share/tovrin-replica/pages/marker.txt")), marker));
        ReplicaProcess replica(installed(QStringLiteral("bin/tovrin-replica")));
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));

        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(replica.url(QStringLiteral("/marker.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), marker);
        delete reply;
    }

    // On a desktop, and headless as an unattended run may be started.
    void unattendedStatusLookup_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("X server") << "xcb";
        QTest::newRow("offscreen") << "offscreen";
    }
    void unattendedStatusLookup()
    {
        QFETCH(QString, platform);
        ReplicaProcess replica(installed(QStringLiteral("bin/tovrin-replica")));
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));

        // The replica's own expectation for the sample.
        QProcess samples;
        samples.start(installed(QStringLiteral("bin/tovrin-replica")), {QStringLiteral("--samples-markdown")});
        QVERIFY(samples.waitForFinished(10000));
        QStringList row;
        for (const QString &line : QString::fromUtf8(samples.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("`AA/14/001/00100`")))
                row = line.split(QLatin1Char('|'));
        }
        QVERIFY(row.size() >= 8);
        const auto cell = [](QString text) { return text.remove(QLatin1Char('`')).trimmed(); };
        const QString appWay = cell(row[5]);
        const QString rlDate = cell(row[6]);
        QVERIFY(!appWay.isEmpty() && !rlDate.isEmpty());

        QTemporaryDir xDir(installed(QStringLiteral("x-XXXXXX")));
        const QString x = xDir.path();
        const QString exchangeFile = x + QStringLiteral("/Tovrin.ini");
        const QString settingsFile = x + QStringLiteral("/settings.ini");
        QVERIFY(writeFile(exchangeFile, "[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n"
                                        "[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\n"
                                        "FromWhat=0\r\nIEType=I\r\nAppNo=AA/14/001/00100\r\nModalResult=9\r\n"));
        QVERIFY(writeFile(settingsFile, "[Pages]\nGB301=" + replica.url(QStringLiteral("/APGQ/GB301")).toEncoded() + '\n'));
        const QStringList binBefore = listing(installed(QStringLiteral("bin")));

        QTemporaryDir workingDir; // the working directory plays no part
        QProcess tool;
        const ToolHome home;
        tool.setProcessEnvironment(userEnvironment(home, platform));
        tool.setWorkingDirectory(workingDir.path());
        tool.start(installed(QStringLiteral("bin/tovrin-lookup")),
                   {QStringLiteral("--exchange-file"), exchangeFile, QStringLiteral("--settings"), settingsFile});
        if (!tool.waitForFinished(120000)) {
            tool.kill();
            tool.waitForFinished(5000);
            QFAIL("the installed tool did not end by itself");
        }
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        // Nothing the user need read: a successful lookup says nothing.
        QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardError()), QString());
        QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardOutput()), QString());

        const exchange::ExchangeFile results(exchangeFile);
        const QStringList values =
            results.readValues(QStringLiteral("TovrinStatus"), QStringLiteral("AppWay|RLDate|ModalResult"));
        QCOMPARE(exchange::valueOf(values, QStringLiteral("AppWay")), appWay);
        QCOMPARE(exchange::valueOf(values, QStringLiteral("RLDate")), rlDate);
        QCOMPARE(exchange::valueOf(values, QStringLiteral("ModalResult")), QStringLiteral("1"));

        QCOMPARE(listing(installed(QStringLiteral("bin"))), binBefore);
        QCOMPARE(QDir(x).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{QStringLiteral("Tovrin.ini"), QStringLiteral("settings.ini")}));
        QCOMPARE(QDir(workingDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Qt's notice about the runtime directory it picks is dropped; its warning about one it cannot
    // use is not. A run that opens no dialog is enough: the notice comes with the display.
    void stderrCarriesOnlyWhatMatters_data()
    {
        QTest::addColumn<QString>("runtimeDir"); // "unset", or the mode of a directory of the test's own
        QTest::addColumn<QString>("stderrHolds"); // empty: nothing at all
        QTest::newRow("XDG_RUNTIME_DIR unset") << "unset" << "";
        QTest::newRow("a private runtime directory") << "0700" << "";
        QTest::newRow("a runtime directory others may read") << "0755" << "wrong permissions on runtime directory";
    }
    void stderrCarriesOnlyWhatMatters()
    {
        QFETCH(QString, runtimeDir);
        QFETCH(QString, stderrHolds);
        QTemporaryDir dir;
        const QString exchangeFile = dir.filePath(QStringLiteral("Tovrin.ini"));
        QVERIFY(writeFile(exchangeFile, "[System]\r\nSection=None\r\n"));
        const ToolHome home;
        QProcessEnvironment env = userEnvironment(home);
        if (runtimeDir != QLatin1String("unset")) {
            const QString runtime = dir.filePath(QStringLiteral("runtime"));
            QVERIFY(QDir().mkdir(runtime));
            QVERIFY(QFile::setPermissions(runtime, runtimeDir == QLatin1String("0700")
                                                       ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                             | QFile::ExeOther));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        }
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(installed(QStringLiteral("bin/tovrin-lookup")), {QStringLiteral("--exchange-file"), exchangeFile});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        if (stderrHolds.isEmpty())
            QCOMPARE(err, QString());
        else
            QVERIFY2(err.contains(stderrHolds), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(InstalledEndToEnd)
#include "test_e2e_installed.moc"
