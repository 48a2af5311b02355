// The tool's own settings file: the lookups' page addresses overridden, the exchange encoding, the
// snapshots' folder.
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

    // The roles and default addresses come from the lookups; settings.ini overrides them.
    static QMap<QString, QString> pageDefaults()
    {
        return {{QStringLiteral("GB301"), QStringLiteral("https://portal.test/GB301")},
                {QStringLiteral("GB307"), QStringLiteral("https://portal.test/GB307")},
                {QStringLiteral("GB319"), QStringLiteral("https://portal.test/GB319")},
                {QStringLiteral("GB309"), QStringLiteral("https://portal.test/GB309")},
                {QStringLiteral("ManifestEntry"), QString()},
                {QStringLiteral("VesselRegister"), QString()},
                {QStringLiteral("CompanyBasic"), QStringLiteral("https://company.test/")}};
    }

    void missingFileGivesDefaultsAndIsNotCreated()
    {
        const Settings settings = Settings::load(m_path, pageDefaults());
        QCOMPARE(settings.pages, pageDefaults());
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
        const Settings settings = Settings::load(m_path, pageDefaults());
        const Settings defaults = Settings::defaults(pageDefaults());
        QCOMPARE(settings.page(QStringLiteral("GB301")), QStringLiteral("https://example.test/301"));
        QCOMPARE(settings.page(QStringLiteral("GB307")), defaults.page(QStringLiteral("GB307")));
        QCOMPARE(settings.page(QStringLiteral("ManifestEntry")), QStringLiteral("https://example.test/mft?a=1&b=2"));
        QCOMPARE(settings.page(QStringLiteral("CompanyBasic")), QString()); // present and empty: empty
        QCOMPARE(settings.page(QStringLiteral("VesselRegister")), QString::fromUtf8("https://例子.test/vessel"));
        QCOMPARE(settings.page(QStringLiteral("GB319")), QStringLiteral("https://first.test/"));
        QCOMPARE(settings.pages.size(), 7);
        QVERIFY(!settings.pages.contains(QStringLiteral("Unknown")));
        QCOMPARE(settings.encoding, QByteArray("CP950"));
    }

    // [Snapshots] Folder: not there means the default folder; there and empty means none.
    void snapshotFolder_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("folder"); // "<unset>" for none given
        QTest::newRow("no file") << QByteArray() << "<unset>";
        QTest::newRow("no key") << QByteArray("[Snapshots]\nOther=x\n") << "<unset>";
        QTest::newRow("empty") << QByteArray("[Snapshots]\nFolder=\n") << "";
        QTest::newRow("a path") << QByteArray("[snapshots]\nfolder = kept/failures \n") << "kept/failures";
    }
    void snapshotFolder()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, folder);
        if (!file.isNull())
            QVERIFY(testfiles::writeBytes(m_path, file));
        const Settings settings = Settings::load(m_path, pageDefaults());
        QCOMPARE(settings.snapshotFolder.value_or(QStringLiteral("<unset>")), folder);
    }

    // The machine's file, then the user's: each key the user's file holds overrides the machine's,
    // every other key of the machine's stands, and each key says which file gave it (a relative
    // path lies beside that file). Sections and keys in any letter case, as ever.
    void laterFileOverridesKeyByKey()
    {
        const QString machine = m_dir.filePath(QStringLiteral("machine.ini"));
        QVERIFY(testfiles::writeBytes(machine,
            "[Pages]\nGB301=https://machine.test/301\nGB307=https://machine.test/307\n"
            "[Exchange]\nEncoding=CP950\n"
            "[Timing]\nWaits=ready\nRunDeadline=600\nPagerRetry=20\n"
            "[Trace]\nFile=machine-trace.log\n"
            "[Snapshots]\nFolder=/var/lib/kept\n"));
        QVERIFY(testfiles::writeBytes(m_path,
            "[pages]\ngb301 = https://user.test/301\n"
            "[Timing]\nWaits=design\nPagerRetry=x\n"
            "[Snapshots]\nFolder=\n"));
        const Settings settings = Settings::load(QStringList{machine, m_path, m_dir.filePath(QStringLiteral("absent.ini"))},
                                                 pageDefaults());
        QCOMPARE(settings.page(QStringLiteral("GB301")), QStringLiteral("https://user.test/301"));
        QCOMPARE(settings.page(QStringLiteral("GB307")), QStringLiteral("https://machine.test/307"));
        QCOMPARE(settings.page(QStringLiteral("GB309")), QStringLiteral("https://portal.test/GB309"));
        QCOMPARE(settings.encoding, QByteArray("CP950"));
        QCOMPARE(settings.timing.readyWaits, false);
        QCOMPARE(settings.timing.runDeadline, 600);
        QCOMPARE(settings.timing.pagerRetry, 20); // no number in the user's file: the machine's stands
        QCOMPARE(settings.traceFile, QStringLiteral("machine-trace.log"));
        QCOMPARE(settings.snapshotFolder, std::optional<QString>(QString())); // set empty by the user: none

        QCOMPARE(settings.fileOf(QStringLiteral("Pages"), QStringLiteral("GB301")), m_path);
        QCOMPARE(settings.fileOf(QStringLiteral("Pages"), QStringLiteral("GB307")), machine);
        QCOMPARE(settings.fileOf(QStringLiteral("Pages"), QStringLiteral("GB309")), QString());
        QCOMPARE(settings.fileOf(QStringLiteral("Trace"), QStringLiteral("File")), machine);
        QCOMPARE(settings.fileOf(QStringLiteral("Timing"), QStringLiteral("PagerRetry")), machine);
        QCOMPARE(settings.fileOf(QStringLiteral("Timing"), QStringLiteral("Waits")), m_path);
    }

    void absentEncodingKeepsTheDefault()
    {
        QVERIFY(testfiles::writeBytes(m_path, "[Pages]\nGB309=https://x.test/\n"));
        const Settings settings = Settings::load(m_path, pageDefaults());
        QCOMPARE(settings.encoding, QByteArray());
        QCOMPARE(settings.page(QStringLiteral("GB309")), QStringLiteral("https://x.test/"));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)

#include "test_settings.moc"
