// The tool as installed by `cmake --install` into a temporary prefix: the files lie in the usual
// places, the installed replica server serves its installed pages, and the installed executable
// answers an unattended status lookup through the exchange file and settings file that its options
// name, writing nothing beside itself.
#include "exchange/IniTools.h"
#include "tests/support/ReplicaProcess.h"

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
        QTest::newRow("replica page") << "share/tovrin-lookup/replica/pages/APGQ/GB301.html" << false;
        QTest::newRow("replica asset") << "share/tovrin-lookup/replica/pages/assets/replica.js" << false;
        QTest::newRow("README") << "share/doc/tovrin-lookup/README.md" << false;
    }
    void layout()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        QCOMPARE(info.isExecutable(), executable);
    }

    // Without --root the installed server serves the installed pages, not the source tree's.
    void replicaServesInstalledPages()
    {
        const QByteArray marker = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + " installed\n";
        QVERIFY(writeFile(installed(QStringLiteral("share/tovrin-lookup/replica/pages/marker.txt")), marker));
        ReplicaProcess replica(installed(QStringLiteral("bin/tovrin-replica")));
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));

        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(replica.url(QStringLiteral("/marker.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), marker);
        delete reply;
    }

    void unattendedStatusLookup()
    {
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

        const QString x = installed(QStringLiteral("x"));
        QVERIFY(QDir().mkpath(x));
        const QString exchangeFile = x + QStringLiteral("/Tovrin.ini");
        const QString settingsFile = x + QStringLiteral("/settings.ini");
        QVERIFY(writeFile(exchangeFile, "[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n"
                                        "[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\n"
                                        "FromWhat=0\r\nIEType=I\r\nAppNo=AA/14/001/00100\r\nModalResult=9\r\n"));
        QVERIFY(writeFile(settingsFile, "[Pages]\nGB301=" + replica.url(QStringLiteral("/APGQ/GB301")).toEncoded() + '\n'));
        const QStringList binBefore = listing(installed(QStringLiteral("bin")));

        QTemporaryDir workingDir; // the working directory plays no part
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(workingDir.path());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(installed(QStringLiteral("bin/tovrin-lookup")),
                   {QStringLiteral("--exchange-file"), exchangeFile, QStringLiteral("--settings"), settingsFile});
        if (!tool.waitForFinished(120000)) {
            tool.kill();
            tool.waitForFinished(5000);
            QFAIL("the installed tool did not end by itself");
        }
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);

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
};

QTEST_GUILESS_MAIN(InstalledEndToEnd)
#include "test_e2e_installed.moc"
