// The delay factor, the dispatch of a Section value, and the start-up check of the exchange file's
// character set.
#include "app/DelayFactor.h"
#include "app/ExchangeEncoding.h"
#include "chrome/Messages.h"
#include "dialogs/Lookup.h"
#include "exchange/ExchangeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void delayFactor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<int>("factor");
        const QChar dot('.'), comma(',');
        QTest::newRow("empty") << QString() << dot << 1;
        QTest::newRow("abc") << QStringLiteral("abc") << dot << 1;
        QTest::newRow("-3") << QStringLiteral("-3") << dot << 1;
        QTest::newRow("-0.4") << QStringLiteral("-0.4") << dot << 0;
        QTest::newRow("0") << QStringLiteral("0") << dot << 0;
        QTest::newRow("0.5") << QStringLiteral("0.5") << dot << 0;
        QTest::newRow("1") << QStringLiteral("1") << dot << 1;
        QTest::newRow("1.5") << QStringLiteral("1.5") << dot << 2;
        QTest::newRow("2.5") << QStringLiteral("2.5") << dot << 2;
        QTest::newRow("2.7") << QStringLiteral("2.7") << dot << 3;
        QTest::newRow("1e1") << QStringLiteral("1e1") << dot << 10;
        QTest::newRow("3.5") << QStringLiteral("3.5") << dot << 4;
        QTest::newRow(".5e1") << QStringLiteral(".5e1") << dot << 5;
        QTest::newRow("1,5 with comma") << QStringLiteral("1,5") << comma << 2;
        QTest::newRow("1.5 with comma") << QStringLiteral("1.5") << comma << 1;
        QTest::newRow("1,5 with dot") << QStringLiteral("1,5") << dot << 1;
        QTest::newRow("thousands") << QStringLiteral("1,000") << dot << 1;
        QTest::newRow("hex") << QStringLiteral("0x10") << dot << 1;
        QTest::newRow("inf") << QStringLiteral("inf") << dot << 1;
        QTest::newRow("huge") << QStringLiteral("1e300") << dot << std::numeric_limits<qint32>::max();
    }
    void delayFactor()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QFETCH(int, factor);
        QCOMPARE(app::delayFactorFrom(text, separator), factor);
    }

    void dispatchIsExact_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("found");
        for (const char *name : {"TovrinMFT", "TovrinStatus", "TovrinVesReg", "TovrinGB319", "TovrinTWCO"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        QTest::newRow("lower case") << QStringLiteral("tovrinmft") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank inside") << QStringLiteral(" TovrinGB319") << false;
        QTest::newRow("longer") << QStringLiteral("TovrinGB3190") << false;
    }
    void dispatchIsExact()
    {
        QFETCH(QString, section);
        QFETCH(bool, found);
        const dialogs::Lookup *lookup = dialogs::lookupForSection(section);
        QCOMPARE(lookup != nullptr, found);
        if (lookup)
            QCOMPARE(lookup->section, section);
    }

    // An exchange file without byte-order mark whose [Exchange] Encoding is unknown: the lookup does
    // not run, the setting is named (in a box unless the run is unattended), and ModalResult=2 goes
    // into the sections whose results carry it, every other byte kept.
    void unknownEncodingStopsTheLookup_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("runMode");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("modalResult2");
        const QByteArray unknown("x-no-such-charset");
        QTest::newRow("status") << "TovrinStatus" << QByteArray() << unknown << false << true << true;
        QTest::newRow("unattended: no box") << "TovrinStatus" << QByteArray("Auto") << unknown << false << false << true;
        QTest::newRow("air waybill: writes nothing") << "TovrinGB319" << QByteArray() << unknown << false << true << false;
        QTest::newRow("manifest: no ModalResult") << "TovrinMFT" << QByteArray() << unknown << false << true << false;
        QTest::newRow("vessel") << "TovrinVesReg" << QByteArray() << unknown << false << true << true;
        QTest::newRow("company") << "TovrinTWCO" << QByteArray() << unknown << false << true << true;
        QTest::newRow("a name we know") << "TovrinStatus" << QByteArray() << QByteArray("CP950") << true << false << false;
    }
    void unknownEncodingStopsTheLookup()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, runMode);
        QFETCH(QByteArray, encoding);
        QFETCH(bool, runs);
        QFETCH(bool, box);
        QFETCH(bool, modalResult2);
        QTemporaryDir dir;
        const exchange::ExchangeFile exchangeFile(dir.filePath(QStringLiteral("Tovrin.ini")), encoding);
        // An earlier run's result, and Big5 bytes whose trail bytes are '[' and ']'.
        const QByteArray before = "[System]\r\nSection=" + section.toLatin1() + "\r\n\r\n[" + section.toLatin1()
                                  + "]\r\nVCode=" + runMode + "\r\nName=\xa4\x5b\xa4\x5d\r\nModalResult=6\r\n";
        QFile file(exchangeFile.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        QStringList boxes;
        const chrome::Messages messages([&](chrome::MessageIcon, const QString &text) { boxes << text; });
        const dialogs::Lookup *lookup = dialogs::lookupForSection(section);
        QVERIFY(lookup);

        QCOMPARE(app::checkExchangeEncoding(*lookup, exchangeFile, QStringLiteral("/etc/tovrin/settings.ini"), messages,
                                            runMode == "Auto"),
                 runs);
        QCOMPARE(boxes.size(), box ? 1 : 0);
        if (box) {
            QVERIFY2(boxes.first().startsWith(QStringLiteral("[Exchange] Encoding=x-no-such-charset in "
                                                             "/etc/tovrin/settings.ini names no character set")),
                     qPrintable(boxes.first()));
            QVERIFY(boxes.first().contains(modalResult2 ? QStringLiteral("ModalResult=2 was written")
                                                        : QStringLiteral("Nothing was written")));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray expected = before;
        if (modalResult2)
            expected.replace("ModalResult=6", "ModalResult=2");
        QCOMPARE(file.readAll(), expected);
    }

    // Nobody watches a run with no display to show it, or one whose parameters have it end by
    // itself: the status lookup in run mode Auto with its OK button hidden ("N" exactly), with or
    // without AppWay from the caller. Any other run waits for its user: no deadline ends it.
    void whoIsThere_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("unattended");
        QTest::newRow("Auto, N") << "TovrinStatus" << QByteArray("VCode=Auto\r\nShowOKBtn=N\r\n") << "xcb" << true;
        QTest::newRow("Auto, N, AppWay given") << "TovrinStatus" << QByteArray("VCode=Auto\r\nShowOKBtn=N\r\nAppWay=C1\r\n")
                                               << "xcb" << true;
        QTest::newRow("Auto, OK shown") << "TovrinStatus" << QByteArray("VCode=Auto\r\nShowOKBtn=Y\r\n") << "xcb" << false;
        QTest::newRow("Auto, ShowOKBtn missing") << "TovrinStatus" << QByteArray("VCode=Auto\r\n") << "xcb" << false;
        QTest::newRow("Auto, n") << "TovrinStatus" << QByteArray("VCode=Auto\r\nShowOKBtn=n\r\n") << "xcb" << false;
        QTest::newRow("auto, N") << "TovrinStatus" << QByteArray("VCode=auto\r\nShowOKBtn=N\r\n") << "xcb" << false;
        QTest::newRow("NotDo, N") << "TovrinStatus" << QByteArray("VCode=NotDo\r\nShowOKBtn=N\r\n") << "wayland" << false;
        QTest::newRow("status, offscreen") << "TovrinStatus" << QByteArray() << "offscreen" << true;
        QTest::newRow("company, minimal") << "TovrinTWCO" << QByteArray() << "minimal" << true;
        QTest::newRow("company on a display") << "TovrinTWCO" << QByteArray("VCode=Auto\r\nShowOKBtn=N\r\n") << "xcb" << false;
        QTest::newRow("manifest offscreen") << "TovrinMFT" << QByteArray() << "offscreen" << true;
    }
    void whoIsThere()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, keys);
        QFETCH(QString, platform);
        QFETCH(bool, unattended);
        QTemporaryDir dir;
        const exchange::ExchangeFile exchangeFile(dir.filePath(QStringLiteral("Tovrin.ini")));
        QFile file(exchangeFile.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[" + section.toLatin1() + "]\r\n" + keys);
        file.close();
        const dialogs::Lookup *lookup = dialogs::lookupForSection(section);
        QVERIFY(lookup);
        QCOMPARE(dialogs::runsUnattended(*lookup, exchangeFile, platform), unattended);
    }

    void blanksAroundTheSectionNeverReachTheComparison()
    {
        QTemporaryDir dir;
        const exchange::ExchangeFile exchangeFile(dir.filePath(QStringLiteral("Tovrin.ini")));
        QFile file(exchangeFile.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[System]\r\nSection =   TovrinGB319   \r\nDelayTime= 1 \r\n");
        file.close();
        const dialogs::Lookup *lookup =
            dialogs::lookupForSection(exchangeFile.value(QStringLiteral("System"), QStringLiteral("Section")));
        QVERIFY(lookup);
        QCOMPARE(lookup->section, QStringLiteral("TovrinGB319"));
    }
};

QTEST_MAIN(AppTest)
#include "test_app.moc"
