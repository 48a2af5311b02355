// Reading key lists from the exchange file: matching, trimming, unquoting, the 2047 cut,
// duplicates, missing files and sections, and looking names up in a value list.
#include "ExchangeTest.h"
#include "exchange/IniTools.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;

class IniReadTest : public ExchangeTest {
    Q_OBJECT

private slots:
    void readsKeyList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("keyList");
        QTest::addColumn<QStringList>("expected");

        const QString s = QStringLiteral("S");
        QTest::newRow("key in other letter case") << QByteArray("[TovrinGB319]\r\nMAWBNo=123\r\n")
            << "TovrinGB319" << "mawbno" << QStringList{"mawbno=123"};
        QTest::newRow("section in other case, blanks around names and value")
            << QByteArray("[  tovringb319 ]\r\n  MAWBNo \t=  123  \r\n") << "TovrinGB319" << "MAWBNo"
            << QStringList{"MAWBNo=123"};
        QTest::newRow("double quotes") << QByteArray("[S]\r\nK=\"a b\"\r\n") << s << "K" << QStringList{"K=a b"};
        QTest::newRow("single quotes") << QByteArray("[S]\r\nK='x'\r\n") << s << "K" << QStringList{"K=x"};
        QTest::newRow("blanks outside quotes, kept inside") << QByteArray("[S]\r\nK =  \" padded \"  \r\n") << s
            << "K" << QStringList{"K= padded "};
        QTest::newRow("only one quote") << QByteArray("[S]\r\nK=\"abc\r\n") << s << "K" << QStringList{"K=\"abc"};
        QTest::newRow("unlike quotes") << QByteArray("[S]\r\nK=\"abc'\r\n") << s << "K" << QStringList{"K=\"abc'"};
        QTest::newRow("a lone quote") << QByteArray("[S]\r\nK=\"\r\n") << s << "K" << QStringList{"K=\""};
        QTest::newRow("empty quotes") << QByteArray("[S]\r\nK=\"\"\r\n") << s << "K" << QStringList{"K="};
        QTest::newRow("quotes inside the value") << QByteArray("[S]\r\nK=a \"b\" c\r\n") << s << "K"
            << QStringList{"K=a \"b\" c"};
        QTest::newRow("empty value") << QByteArray("[S]\r\nK=\r\n") << s << "K" << QStringList{"K="};
        QTest::newRow("blank value") << QByteArray("[S]\r\nK=   \r\n") << s << "K" << QStringList{"K="};
        QTest::newRow("missing key") << QByteArray("[S]\r\nK=1\r\n") << s << "K|Other"
            << QStringList{"K=1", "Other="};
        QTest::newRow("missing section") << QByteArray("[T]\r\nK=1\r\n") << s << "K" << QStringList{"K="};
        QTest::newRow("key-list order and spelling") << QByteArray("[S]\r\nMAWBNo=1\r\nHAWBNo=2\r\n") << s
            << "hawbno|MAWBNO" << QStringList{"hawbno=2", "MAWBNO=1"};
        QTest::newRow("value after the first '='") << QByteArray("[S]\r\nBoss=A=B\r\n") << s << "Boss"
            << QStringList{"Boss=A=B"};
        QTest::newRow("value with '|'") << QByteArray("[S]\r\nRemark=a|b|c\r\n") << s << "Remark"
            << QStringList{"Remark=a|b|c"};
        QTest::newRow("comment line is no entry") << QByteArray("[S]\r\n;K=9\r\nK=1\r\n") << s << "K"
            << QStringList{"K=1"};
        QTest::newRow("line without '=' is no entry") << QByteArray("[S]\r\nK\r\nK=1\r\n") << s << "K"
            << QStringList{"K=1"};
        QTest::newRow("key of another section unseen") << QByteArray("[S]\r\nA=1\r\n[T]\r\nK=2\r\n") << s
            << "K" << QStringList{"K="};
        QTest::newRow("text after the header's ']'") << QByteArray("[S] ; params\r\nK=1\r\n") << s << "K"
            << QStringList{"K=1"};
        QTest::newRow("unclosed bracket is no header") << QByteArray("[S]\r\n[T\r\nK=1\r\n") << s << "K"
            << QStringList{"K=1"};
        QTest::newRow("duplicate key: first wins") << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << s << "K"
            << QStringList{"K=1"};
        QTest::newRow("duplicate section: first wins") << QByteArray("[S]\r\nK=1\r\n[T]\r\n[s]\r\nK=2\r\nJ=3\r\n")
            << s << "K|J" << QStringList{"K=1", "J="};
        QTest::newRow("no final newline") << QByteArray("[S]\r\nK=v") << s << "K" << QStringList{"K=v"};
        QTest::newRow("mixed line ends") << QByteArray("[S]\r\nA=1\nB=2\r\nC=3") << s << "A|B|C"
            << QStringList{"A=1", "B=2", "C=3"};
        QTest::newRow("stray CR before the line end") << QByteArray("[S]\r\nA=1\r\r\n") << s << "A"
            << QStringList{"A=1"};
        QTest::newRow("UTF-8 text value") << QByteArray("[S]\r\nName=台灣貿易\r\n") << s << "Name"
            << QStringList{QString::fromUtf8("Name=台灣貿易")};
        // Ctrl-Z, an old end-of-file mark, is a blank to the private-profile functions; 1C to 1F and
        // the ideographic space U+3000 are not.
        QTest::newRow("Ctrl-Z after a value") << QByteArray("[S]\r\nAppNo=AA/14/001/00051\x1A\r\n") << s << "AppNo"
            << QStringList{"AppNo=AA/14/001/00051"};
        QTest::newRow("Ctrl-Z around key, value and quotes")
            << QByteArray("[S]\r\n\x1A K \x1A= \x1A\"x \x1A\"\x1A\x1A\r\n") << s << "K" << QStringList{"K=x \x1A"};
        QTest::newRow("Ctrl-Z before a header") << QByteArray("[T]\r\nK=0\r\n\x1A[S]\r\nK=1\r\n") << s << "K"
            << QStringList{"K=1"};
        QTest::newRow("Ctrl-Z line at the end") << QByteArray("[S]\r\nK=1\r\n\x1A") << s << "K" << QStringList{"K=1"};
        QTest::newRow("1C-1F and U+3000 are no blanks") << QByteArray("[S]\r\nK=\x1C\x1Fv\x1E\x1D\r\nJ=　v　\r\n") << s
            << "K|J" << QStringList{"K=\x1C\x1Fv\x1E\x1D", QString::fromUtf8("J=　v　")};
    }

    void readsKeyList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, keyList);
        QFETCH(QStringList, expected);
        QVERIFY(testfiles::writeBytes(m_file.path(), file));
        QCOMPARE(m_file.readValues(section, keyList), expected);
        QCOMPARE(testfiles::readBytes(m_file.path()), file); // reading changes nothing
    }

    void cutsValuesAt2047_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2046") << QByteArray(2046, 'a') << QString(2046, u'a');
        QTest::newRow("2047") << QByteArray(2047, 'a') << QString(2047, u'a');
        QTest::newRow("2048") << QByteArray(2048, 'a') << QString(2047, u'a');
        QTest::newRow("5000") << QByteArray(5000, 'a') << QString(2047, u'a');
        QTest::newRow("quoted 2047 inside") << ('"' + QByteArray(2047, 'b') + '"') << QString(2047, u'b');
        QTest::newRow("blanks do not count") << ("   " + QByteArray(2047, 'c') + "   ") << QString(2047, u'c');
        QTest::newRow("multi-byte characters count as characters")
            << QString(3000, QChar(0x4E2D)).toUtf8() << QString(2047, QChar(0x4E2D));
        // 2046 units, then an emoji whose second half would be unit 2048: the half pair is dropped.
        QTest::newRow("no half surrogate pair") << (QByteArray(2046, 'd') + "\xF0\x9F\x98\x80")
            << QString(2046, u'd');
    }

    void cutsValuesAt2047()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nLong=" + stored + "\r\nNext=1\r\n"));
        const QStringList values = m_file.readValues(QStringLiteral("S"), QStringLiteral("Long|Next"));
        QCOMPARE(exchange::valueOf(values, QStringLiteral("Long")), expected);
        QCOMPARE(exchange::valueOf(values, QStringLiteral("Next")), QStringLiteral("1"));
    }

    void missingFileIsNotCreated()
    {
        QVERIFY(!QFileInfo::exists(m_file.path()));
        QCOMPARE(m_file.readValues(QStringLiteral("System"), QStringLiteral("Section|DelayTime")),
                 (QStringList{"Section=", "DelayTime="}));
        QVERIFY(!QFileInfo::exists(m_file.path()));
        QCOMPARE(testfiles::entriesOf(m_dir.path()), QStringList());
    }

    void missingSectionLeavesFileAlone()
    {
        const QByteArray file("[Other]\r\nA=1\r\n");
        QVERIFY(testfiles::writeBytes(m_file.path(), file));
        QCOMPARE(m_file.readValues(QStringLiteral("System"), QStringLiteral("Section")), QStringList{"Section="});
        QCOMPARE(testfiles::readBytes(m_file.path()), file);
    }

    void pathThatIsADirectoryReadsEmpty()
    {
        QCOMPARE(readValues(m_dir.path(), QStringLiteral("S"), QStringLiteral("K")), QStringList{"K="});
    }

    void emptyKeyListGivesEmptyList()
    {
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nK=1\r\n"));
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QString()), QStringList());
    }

    void looksUpNames_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QStringList list{"Section=TovrinGB319", "DelayTime=1.5", "Boss=A=B", "Empty=", "Dup=1", "dup=2"};
        QTest::newRow("exact") << list << "Section" << "TovrinGB319";
        QTest::newRow("other case") << list << "delaytime" << "1.5";
        QTest::newRow("everything after the first '='") << list << "Boss" << "A=B";
        QTest::newRow("empty value") << list << "Empty" << "";
        QTest::newRow("absent") << list << "Nothing" << "";
        QTest::newRow("first match wins") << list << "DUP" << "1";
        QTest::newRow("name is not a prefix match") << list << "Sect" << "";
        QTest::newRow("empty list") << QStringList() << "Section" << "";
    }

    void looksUpNames()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(exchange::valueOf(values, name), expected);
    }
};

QTEST_GUILESS_MAIN(IniReadTest)

#include "test_exchange_read.moc"
