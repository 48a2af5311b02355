// Broken and oversized files: NUL bytes, many megabytes, random bytes in every encoding.
#include "ExchangeTest.h"
#include "exchange/IniTools.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;

// Drives the reading and writing of m_file with malformed or oversized contents and judges the
// outcome by raw bytes. Each slot stores its own bytes with testfiles::writeBytes, reads with
// readValues, writes with writeValue or writeValues, and compares the file with what was stored
// plus the intended change. randomBytes also swaps m_file for one with another charset before it
// stores anything.
class RobustnessTest : public ExchangeTest {
    Q_OBJECT

private slots:
    void nulBytes()
    {
        // A QByteArray built from a bare char pointer would end at the first NUL, just after
        // "A=x", so the literal needs the macro.
        const QByteArray file = TESTFILES_RAW("[S]\r\nA=x\0y\r\n\0\0\0\r\nB\0=1\r\n[\0T]\r\nC=2\r\n");
        QVERIFY(testfiles::writeBytes(m_file.path(), file));
        const QStringList values = m_file.readValues(QStringLiteral("S"), QStringLiteral("A|B|C"));
        QCOMPARE(valueOf(values, QStringLiteral("A")), QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
        QCOMPARE(valueOf(values, QStringLiteral("B")), QString()); // the key is "B\0", not "B"
        QCOMPARE(valueOf(values, QStringLiteral("C")), QString()); // "[\0T]" is a header: C is not in S
        // No line has the key B as far as the parser is concerned, so this appends. The new line
        // goes after "B\0=1", the last line of S, and before the "[\0T]" header.
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("9"));
        QCOMPARE(testfiles::readBytes(m_file.path()),
                 TESTFILES_RAW("[S]\r\nA=x\0y\r\n\0\0\0\r\nB\0=1\r\nB=9\r\n[\0T]\r\nC=2\r\n"));
    }

    void manyMegabytes()
    {
        QByteArray file;
        for (int i = 0; i < 200000; ++i)
            file += "[Sec" + QByteArray::number(i) + "]\r\nKey=" + QByteArray::number(i) + "\r\n";
        file += "[TovrinMFT]\r\nManifest=found\r\n";
        QVERIFY(file.size() > 4 * 1024 * 1024);
        QVERIFY(testfiles::writeBytes(m_file.path(), file));
        QCOMPARE(m_file.readValues(QStringLiteral("TovrinMFT"), QStringLiteral("Manifest")), QStringList{"Manifest=found"});
        QCOMPARE(m_file.readValues(QStringLiteral("Sec123456"), QStringLiteral("key")), QStringList{"key=123456"});
        m_file.writeValues(QStringLiteral("Sec7"), {{"Key", "seven"}, {"ModalResult", "1"}});
        const QByteArray after = testfiles::readBytes(m_file.path());
        // "7" becoming "seven" adds 4 bytes and the new line "ModalResult=1" with its CRLF adds
        // 15. With the prefix and suffix checks below, this leaves no room for a change elsewhere.
        QCOMPARE(after.size(), file.size() + 4 + 15);
        QVERIFY(after.startsWith(file.left(file.indexOf("[Sec7]"))));
        QVERIFY(after.endsWith(file.mid(file.indexOf("[Sec8]"))));
        QVERIFY(after.contains("[Sec7]\r\nKey=seven\r\nModalResult=1\r\n[Sec8]"));
    }

    void oneHugeLineWithoutNewline()
    {
        const QByteArray huge(6 * 1024 * 1024, 'x');
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nK=" + huge));
        // A read returns at most 2047 characters of a value. The write below must still keep all 6
        // MiB of it, so that limit must not reach the write path.
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("K")), QStringList{"K=" + QString(2047, u'x')});
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("J"), QStringLiteral("1"));
        QCOMPARE(testfiles::readBytes(m_file.path()), "[S]\r\nK=" + huge + "\r\nJ=1\r\n");
    }

    void randomBytes_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray();
        QTest::newRow("Big5") << QByteArray("Big5") << QByteArray();
        QTest::newRow("CP950") << QByteArray("CP950") << QByteArray();
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << QByteArray();
        // The byte-order mark has to win over the configured charset, which is why these rows name
        // a different one.
        QTest::newRow("UTF-16LE") << QByteArray("UTF-8") << QByteArray("\xFF\xFE");
        QTest::newRow("UTF-16BE") << QByteArray("UTF-8") << QByteArray("\xFE\xFF");
        QTest::newRow("UTF-8 BOM") << QByteArray("Big5") << QByteArray("\xEF\xBB\xBF");
    }

    void randomBytes()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, prefix);
        m_file = testfiles::withEncoding(m_file, charset);
        // The fixed seed gives every run and every row the same noise, so a failure can be
        // repeated.
        QRandomGenerator random(20240601);
        QByteArray file = prefix;
        // The odd count leaves half a unit at the end of the UTF-16 rows: 1048577 bytes after the
        // two-byte mark.
        for (int i = 0; i < 1024 * 1024 + 1; ++i) {
            // Plenty of line ends, brackets and '=' among the noise.
            const quint32 r = random.bounded(256);
            // Values 0 to 7 index the eight listed characters; the others become the byte itself.
            file += char(r < 8 ? "\n\r[]=;\0 "[r] : r);
        }
        QVERIFY(testfiles::writeBytes(m_file.path(), file));
        m_file.readValues(QStringLiteral("S"), QStringLiteral("A|B|C")); // must simply not crash
        m_file.writeValues(QStringLiteral("ZzNewSection"), {{"K", "v"}});
        const QByteArray after = testfiles::readBytes(m_file.path());
        // An odd-length UTF-16 file's stray last byte stays last; everything before it stays in front.
        const qsizetype stray = prefix.size() == 2 ? (file.size() - 2) % 2 : 0;
        // Without a stray byte, chopped(0) is the whole file and right(0) is empty, so the second
        // check then passes trivially.
        QVERIFY(after.startsWith(file.chopped(stray)));
        QVERIFY(after.endsWith(file.right(stray)));
        QCOMPARE(m_file.readValues(QStringLiteral("ZzNewSection"), QStringLiteral("K")), QStringList{"K=v"});
    }
};

QTEST_GUILESS_MAIN(RobustnessTest)

#include "test_exchange_robustness.moc"
