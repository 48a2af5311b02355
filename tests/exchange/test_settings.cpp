// The tool's own settings file: built-in page addresses, overrides, the exchange encoding.
#include "TestFiles.h"
#include "exchange/IniTools.h"
#include "exchange/Settings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;

class SettingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("settings.ini"));
        QFile::remove(m_path);
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("address");
        const QString sw = QStringLiteral("https://portal.sw.nat.gov.tw/APGQ/");
        for (const char *page : {"GB301", "GB307", "GB309", "GB321", "GB319"})
            QTest::newRow(page) << QString::fromLatin1(page) << sw + QString::fromLatin1(page);
        QTest::newRow("CompanyBasic") << "CompanyBasic" << "https://fbfh.trade.gov.tw/fb/web/queryBasicf.do";
        QTest::newRow("ManifestEntry") << "ManifestEntry" << "";
        QTest::newRow("VesselRegister") << "VesselRegister" << "";
    }

    void defaults()
    {
        QFETCH(QString, role);
        QFETCH(QString, address);
        const Settings settings = Settings::defaults();
        QVERIFY(settings.pages.contains(role));
        QCOMPARE(settings.page(role), address);
        QCOMPARE(settings.pages.size(), 8);
        QCOMPARE(settings.encoding, QByteArray());
    }

    void missingFileGivesDefaultsAndIsNotCreated()
    {
        const Settings settings = Settings::load(m_path);
        QCOMPARE(settings.pages, Settings::defaults().pages);
        QCOMPARE(settings.encoding, QByteArray());
        QVERIFY(!QFileInfo::exists(m_path));
    }

    void fileOverridesDefaults()
    {
        QVERIFY(testfiles::writeBytes(m_path,
            "; page addresses\r\n"
            "[pages]\r\n"
            "gb301 = https://example.test/301\r\n"
            "ManifestEntry=\"https://example.test/mft?a=1&b=2\"\r\n"
            "CompanyBasic=\r\n"
            "VesselRegister=https://\xe4\xbe\x8b\xe5\xad\x90.test/vessel\r\n"
            "GB319=https://first.test/\r\n"
            "GB319=https://second.test/\r\n"
            "Unknown=https://ignored.test/\r\n"
            "[Exchange]\r\n"
            "Encoding = CP950 \r\n"));
        const Settings settings = Settings::load(m_path);
        const Settings defaults = Settings::defaults();
        QCOMPARE(settings.page(QStringLiteral("GB301")), QStringLiteral("https://example.test/301"));
        QCOMPARE(settings.page(QStringLiteral("GB307")), defaults.page(QStringLiteral("GB307")));
        QCOMPARE(settings.page(QStringLiteral("ManifestEntry")), QStringLiteral("https://example.test/mft?a=1&b=2"));
        QCOMPARE(settings.page(QStringLiteral("CompanyBasic")), QString()); // present and empty: empty
        QCOMPARE(settings.page(QStringLiteral("VesselRegister")), QString::fromUtf8("https://例子.test/vessel"));
        QCOMPARE(settings.page(QStringLiteral("GB319")), QStringLiteral("https://first.test/"));
        QCOMPARE(settings.pages.size(), 8);
        QCOMPARE(settings.encoding, QByteArray("CP950"));
    }

    void absentEncodingKeepsTheDefault()
    {
        QVERIFY(testfiles::writeBytes(m_path, "[Pages]\nGB309=https://x.test/\n"));
        const Settings settings = Settings::load(m_path);
        QCOMPARE(settings.encoding, QByteArray());
        QCOMPARE(settings.page(QStringLiteral("GB309")), QStringLiteral("https://x.test/"));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)

#include "test_settings.moc"
