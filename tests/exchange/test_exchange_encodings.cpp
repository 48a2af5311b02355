// Character sets of exchange files without byte-order mark (Big5/CP950, Latin-1, the locale's)
// and of UTF-16LE files.
#include "ExchangeTest.h"
#include "exchange/IniTools.h"
#include "exchange/TextCodec.h"

#include <QTemporaryDir>

#include <algorithm>
#include <QTest>

using namespace exchange;

class EncodingsTest : public ExchangeTest {
    Q_OBJECT

private slots:
    void supportedEncodings_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("supported");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << true;
        QTest::newRow("Big5") << QByteArray("Big5") << true;
        QTest::newRow("CP950") << QByteArray("CP950") << true;
        QTest::newRow("cp950 lower case") << QByteArray("cp950") << true;
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << true;
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << true;
        QTest::newRow("locale (empty)") << QByteArray() << true;
        QTest::newRow("UTF-16 is not ASCII-compatible") << QByteArray("UTF-16") << false;
        QTest::newRow("UTF-32 is not ASCII-compatible") << QByteArray("UTF-32") << false;
        QTest::newRow("unknown") << QByteArray("x-no-such-charset") << false;
    }

    void supportedEncodings()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, supported);
        QCOMPARE(isEncodingSupported(name), supported);
    }

    void big5RoundTrip_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("Big5") << QByteArray("Big5");
        QTest::newRow("CP950") << QByteArray("CP950");
    }

    void big5RoundTrip()
    {
        QFETCH(QByteArray, charset);
        m_file = testfiles::withEncoding(m_file, charset);
        // 也 ends in the byte ']' and 久 in '[': names and values must be found by characters, not bytes.
        const QString text = QString::fromUtf8("[資料也]\r\nBAN=12345678\r\n名稱=台灣也\r\n備註=久\r\n");
        const QByteArray file = testfiles::encoded(charset.constData(), text);
        QVERIFY(file.contains("\xa4\x5d\x5d\r\n")); // 也 then the closing bracket
        QVERIFY(testfiles::writeBytes(m_file.path(), file));

        const QString section = QString::fromUtf8("資料也");
        QCOMPARE(m_file.readValues(section, QString::fromUtf8("ban|名稱|備註")),
                 (QStringList{"ban=12345678", QString::fromUtf8("名稱=台灣也"), QString::fromUtf8("備註=久")}));

        const QString value = QString::fromUtf8("報單通關流程查詢也");
        m_file.writeValues(section, {{"CName", value}, {QString::fromUtf8("備註"), QString::fromUtf8("已放行")}});
        const QString expected = QString::fromUtf8("[資料也]\r\nBAN=12345678\r\n名稱=台灣也\r\n備註=已放行\r\nCName=")
            + value + QStringLiteral("\r\n");
        const QByteArray bytes = testfiles::readBytes(m_file.path());
        QCOMPARE(bytes, testfiles::encoded(charset.constData(), expected));
        QVERIFY(bytes.contains("CName=\xb3\xf8\xb3\xe6")); // 報單 in Big5
        QCOMPARE(valueOf(m_file.readValues(section, QStringLiteral("CName")), QStringLiteral("CName")), value);
    }

    void big5NewFile()
    {
        m_file = testfiles::withEncoding(m_file, "Big5");
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("Name"), QString::fromUtf8("中文"));
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nName=\xa4\xa4\xa4\xe5\r\n"));
    }

    void big5InvalidBytesSurvive()
    {
        m_file = testfiles::withEncoding(m_file, "CP950");
        const QByteArray junk("Junk=\xff\xff\x80\xa4\r\n\xa4\r\n");
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\n" + junk + "A=1\r\n"));
        m_file.writeValues(QStringLiteral("S"), {{"A", QString::fromUtf8("中")}, {"B", "2"}});
        QCOMPARE(testfiles::readBytes(m_file.path()), "[S]\r\n" + junk + "A=\xa4\xa4\r\nB=2\r\n");
    }

    void latin1RoundTrip_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("Café Müller") << QByteArray("Caf\xe9 M\xfcller");
        QTest::newRow("windows-1252 euro") << QByteArray("windows-1252") << QString::fromUtf8("€ 5") << QByteArray("\x80 5");
    }

    void latin1RoundTrip()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QString, value);
        QFETCH(QByteArray, bytes);
        m_file = testfiles::withEncoding(m_file, charset);
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\nOld=" + bytes + "\n"));
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("Old")), QStringList{"Old=" + value});
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("New"), value);
        QCOMPARE(testfiles::readBytes(m_file.path()), "[S]\nOld=" + bytes + "\nNew=" + bytes + "\n");
    }

    void emptyNameMeansTheLocaleCharset()
    {
        m_file = testfiles::withEncoding(m_file, QByteArray());
        QCOMPARE(m_file.ansiEncoding(), QByteArray());
        const QByteArray locale = detail::localeCharset();
        QVERIFY(isEncodingSupported(locale));
        if (locale != "UTF-8")
            QSKIP("the locale's character set is not UTF-8 here");
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("Name"), QString::fromUtf8("中文"));
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nName=\xe4\xb8\xad\xe6\x96\x87\r\n"));
    }

    // A file whose no-BOM character set is none we know: ModalResult=2 goes in as ASCII, and every
    // other byte stays, whatever the bytes stand for (Big5 here, with trail bytes '[', ']' and '\').
    void asciiValueIntoUnknownCharset_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray head("\xa4\xa4\xa4\xe5=\xa4\x5d\x5d\r\n[\xb8\xea\xae\xc6\xa4\x5b]\r\nK=\xa5\x5c\\\r\n");
        QTest::newRow("replaces an earlier run's value")
            << head + "[TovrinStatus]\r\nAppWay=C3\r\nmodalresult = 6\r\nRLDate=\xa4\x5d\r\n"
            << head + "[TovrinStatus]\r\nAppWay=C3\r\nmodalresult = 2\r\nRLDate=\xa4\x5d\r\n";
        QTest::newRow("adds it at the end of its section")
            << head + "[TovrinStatus]\r\nAppNo=\xff\x80\r\n\r\n[Other]\r\nA=\xa4\x5b\r\n"
            << head + "[TovrinStatus]\r\nAppNo=\xff\x80\r\nModalResult=2\r\n\r\n[Other]\r\nA=\xa4\x5b\r\n";
        QTest::newRow("adds its section at the end, line feeds kept")
            << QByteArray("[System]\nSection=TovrinStatus\nX=\xa4\x5d")
            << QByteArray("[System]\nSection=TovrinStatus\nX=\xa4\x5d\n\n[TovrinStatus]\nModalResult=2\n");
    }

    void asciiValueIntoUnknownCharset()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        m_file = testfiles::withEncoding(m_file, "x-no-such-charset");
        QVERIFY(testfiles::writeBytes(m_file.path(), before));
        QCOMPARE(m_file.unknownEncoding(), QByteArray("x-no-such-charset"));
        QVERIFY_THROWS_EXCEPTION(WriteError, m_file.writeValue(QStringLiteral("TovrinStatus"), QStringLiteral("ModalResult"),
                                                               QStringLiteral("2")));
        writeAsciiValue(m_file.path(), QStringLiteral("TovrinStatus"), QStringLiteral("ModalResult"), QStringLiteral("2"));
        QCOMPARE(testfiles::readBytes(m_file.path()), after);
        QCOMPARE(testfiles::entriesOf(m_dir.path()), QStringList{"Tovrin.ini"});
        // Only ASCII: anything else would need the character set.
        QVERIFY_THROWS_EXCEPTION(WriteError, writeAsciiValue(m_file.path(), QStringLiteral("TovrinStatus"),
                                                             QStringLiteral("AppWay"), QString::fromUtf8("通關")));
        QCOMPARE(testfiles::readBytes(m_file.path()), after);
    }

    // Only a file without byte-order mark depends on the no-BOM setting.
    void unknownEncodingOnlyWithoutByteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("bytes"); // null: no file
        QTest::addColumn<bool>("unknown");
        const QByteArray ini("[S]\r\nA=1\r\n");
        QTest::newRow("no mark, unknown name") << QByteArray("x-no-such-charset") << ini << true;
        QTest::newRow("no mark, CP950") << QByteArray("CP950") << ini << false;
        QTest::newRow("no mark, the locale's") << QByteArray() << ini << false;
        QTest::newRow("UTF-8 mark") << QByteArray("x-no-such-charset") << "\xEF\xBB\xBF" + ini << false;
        QTest::newRow("UTF-16LE mark") << QByteArray("x-no-such-charset")
                                        << testfiles::utf16le(QString::fromLatin1(ini)) << false;
        QTest::newRow("no file") << QByteArray("x-no-such-charset") << QByteArray() << false;
    }

    void unknownEncodingOnlyWithoutByteOrderMark()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unknown);
        m_file = testfiles::withEncoding(m_file, charset);
        if (!bytes.isEmpty())
            QVERIFY(testfiles::writeBytes(m_file.path(), bytes));
        QCOMPARE(!m_file.unknownEncoding().isEmpty(), unknown);
        if (!unknown && !bytes.isEmpty()) {
            // Written as before.
            m_file.writeValue(QStringLiteral("S"), QStringLiteral("ModalResult"), QStringLiteral("2"));
            QCOMPARE(valueOf(m_file.readValues(QStringLiteral("S"), QStringLiteral("ModalResult|A")),
                             QStringLiteral("ModalResult")),
                     QStringLiteral("2"));
        }
    }

    // A multibyte sequence cut off at the end of a line (and so of the value) reads as replacement
    // characters: the value must not look whole when it is not.
    void cutSequenceAtLineEnd_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 with its mark") << QByteArray("CP950") << QByteArray("\xEF\xBB\xBF[S]\r\nA=ab\xE4\xB8\r\nB=1\r\n");
        QTest::newRow("UTF-8, the last line") << QByteArray("UTF-8") << QByteArray("[S]\nA=ab\xE4\xB8");
        QTest::newRow("UTF-8, one byte of two") << QByteArray("UTF-8") << QByteArray("[S]\r\nA=ab\xC3\r\n");
    }

    void cutSequenceAtLineEnd()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, bytes);
        m_file = testfiles::withEncoding(m_file, charset);
        QVERIFY(testfiles::writeBytes(m_file.path(), bytes));
        const QString value = valueOf(m_file.readValues(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("A"));
        QVERIFY2(value.startsWith(QStringLiteral("ab")) && value.size() > 2
                     && std::all_of(value.begin() + 2, value.end(), [](QChar c) { return c == QChar(0xFFFD); }),
                 qPrintable(value));
    }

    void utf16leReadsChinese()
    {
        m_file = testfiles::withEncoding(m_file, "Big5");
        QVERIFY(testfiles::writeBytes(m_file.path(),
                                      testfiles::utf16le(QString::fromUtf8("[TovrinVesReg]\r\nShipName=長榮海運😀\r\n"))));
        QCOMPARE(m_file.readValues(QStringLiteral("TovrinVesReg"), QStringLiteral("shipname")),
                 QStringList{QString::fromUtf8("shipname=長榮海運😀")});
    }
};

QTEST_GUILESS_MAIN(EncodingsTest)

#include "test_exchange_encodings.moc"
