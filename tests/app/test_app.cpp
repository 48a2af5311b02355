// The delay factor and the dispatch of a Section value.
#include "app/DelayFactor.h"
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
