// A Windows code page named in [Exchange] Encoding ("CP950", "Big5", "950", ...) is the table of the
// Windows conversion functions, with which the caller's private-profile functions read and write
// the file. Byte sequences where that table differs from other tables of the same name, with the
// characters Windows gives them (checked against the Windows API under Wine, see
// test_interop_private_profile), read and written both ways; and every two-byte sequence of code
// page 950 through the reader and the writer.
#include "ExchangeTest.h"
#include "exchange/IniTools.h"
#include "exchange/WindowsCodePage.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;

namespace {

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

} // namespace

class CodePageTest : public ExchangeTest {
    Q_OBJECT

    void useEncoding(const QByteArray &name) { m_file = testfiles::withEncoding(m_file, name); }

private slots:
    void windowsNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("codePage"); // 0: not a Windows name, the converter of that name
        QTest::newRow("CP950") << QByteArray("CP950") << 950;
        QTest::newRow("cp950") << QByteArray("cp950") << 950;
        QTest::newRow("950") << QByteArray("950") << 950;
        QTest::newRow("MS950") << QByteArray("MS950") << 950;
        QTest::newRow("windows-950") << QByteArray("windows-950") << 950;
        QTest::newRow("WINDOWS-950") << QByteArray("WINDOWS-950") << 950;
        QTest::newRow("Big5 with blanks") << QByteArray(" Big5 ") << 950;
        QTest::newRow("BIG5") << QByteArray("BIG5") << 950;
        QTest::newRow("CP936") << QByteArray("CP936") << 936;
        QTest::newRow("GBK") << QByteArray("GBK") << 936;
        QTest::newRow("gb2312") << QByteArray("gb2312") << 936;
        QTest::newRow("CP932") << QByteArray("CP932") << 932;
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << 932;
        QTest::newRow("SJIS") << QByteArray("SJIS") << 932;
        QTest::newRow("CP949") << QByteArray("CP949") << 949;
        QTest::newRow("ks_c_5601-1987") << QByteArray("ks_c_5601-1987") << 949;
        QTest::newRow("CP874") << QByteArray("CP874") << 874;
        QTest::newRow("CP1252") << QByteArray("CP1252") << 1252;
        QTest::newRow("1250") << QByteArray("1250") << 1250;
        QTest::newRow("windows-1258") << QByteArray("windows-1258") << 1258;
        QTest::newRow("CP437: no ANSI code page") << QByteArray("CP437") << 0;
        QTest::newRow("CP9500") << QByteArray("CP9500") << 0;
        QTest::newRow("cp alone") << QByteArray("cp") << 0;
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << 0;
        QTest::newRow("EUC-KR") << QByteArray("EUC-KR") << 0;
        QTest::newRow("Big5-HKSCS") << QByteArray("Big5-HKSCS") << 0;
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << 0;
    }
    void windowsNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, codePage);
        QCOMPARE(detail::windowsCodePageFor(name), codePage);
        if (codePage) {
            QVERIFY(isEncodingSupported(name));
            QVERIFY(detail::WindowsCodePage::get(codePage));
        }
    }

    // Bytes as Windows reads them, and the bytes Windows writes for that text (the same, except
    // for the characters that have two byte sequences).
    void windowsTable_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        const auto row = [](const char *name, const char *charset, const char *hex, const QString &text,
                            const char *writtenHex = nullptr) {
            QTest::newRow(name) << QByteArray(charset) << hexBytes(hex) << text
                                << hexBytes(writtenHex ? writtenHex : hex);
        };
        row("950 euro sign", "CP950", "A3E1", QString::fromUtf8("€"));
        row("950 F9D6-F9DC", "CP950", "F9D6 F9D7 F9D8 F9D9 F9DA F9DB F9DC", QString::fromUtf8("碁銹裏墻恒粧嫺"));
        row("950 box drawing F9DD F9FE", "CP950", "F9DD F9FE", QString::fromUtf8("╔▓"));
        row("950 fullwidth tilde", "CP950", "31 A1E3 33 B8B9", QString::fromUtf8("1～3號"));
        row("950 en and em dash", "CP950", "A156 A158", QString::fromUtf8("–—"));
        row("950 fullwidth vertical line", "CP950", "A155", QString::fromUtf8("｜"));
        row("950 macron", "CP950", "A1C2", QString::fromUtf8("¯"));
        row("950 controls in place", "CP950", "1A 1C 7F", QStringLiteral("\x1A\x1C\x7F"));
        row("950 single 80 and FF", "CP950", "80 FF", QString(QChar(0x80)) + QChar(0xF8F8));
        row("950 C6A1 private use", "CP950", "C6A1", QString(QChar(0xF6B1)));
        row("950 A2A4 reads as F9F9", "CP950", "A2A4", QString::fromUtf8("═"), "F9F9");
        row("950 A2CC written as A451", "CP950", "A2CC", QString::fromUtf8("十"), "A451");
        row("936 euro sign", "GBK", "80", QString::fromUtf8("€"));
        row("936 middle dot and em dash", "CP936", "A1A4 A1AA", QString::fromUtf8("·—"));
        row("936 single FF", "CP936", "FF", QString(QChar(0xF8F5)));
        row("932 controls in place", "CP932", "1A 1C 7F", QStringLiteral("\x1A\x1C\x7F"));
        row("932 single bytes 80 A0 FD FE FF", "Shift_JIS", "80 A0 FD FE FF",
            QString(QChar(0x80)) + QChar(0xF8F0) + QChar(0xF8F1) + QChar(0xF8F2) + QChar(0xF8F3));
        row("932 wave dash and backslash", "CP932", "8160 815F", QString::fromUtf8("～＼"));
        row("949 euro sign", "CP949", "A2E6", QString::fromUtf8("€"));
        row("874 euro sign", "CP874", "80", QString::fromUtf8("€"));
        row("1252 euro sign and 81", "CP1252", "80 81", QString::fromUtf8("€") + QChar(0x81));
        row("1253 AA", "CP1253", "AA", QString(QChar(0xF8F9)));
        row("1255 CA", "CP1255", "CA", QString(QChar(0x05BA)));
        row("1257 A1", "CP1257", "A1", QString(QChar(0xF8FC)));
    }
    void windowsTable()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        useEncoding(charset);
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nOld=<" + bytes + ">\r\n"));
        QCOMPARE(valueOf(m_file.readValues(QStringLiteral("S"), QStringLiteral("Old")), QStringLiteral("Old")),
                 u'<' + text + u'>');
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("New"), text);
        QCOMPARE(testfiles::readBytes(m_file.path()), "[S]\r\nOld=<" + bytes + ">\r\nNew=" + written + "\r\n");
    }

    // Characters that Windows' table lacks are refused, as any character outside the file's set is,
    // although other tables of the same name have bytes for them.
    void notInTheWindowsTable_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        QTest::newRow("950 circled one") << QByteArray("CP950") << QString::fromUtf8("①");
        QTest::newRow("950 tilde operator") << QByteArray("CP950") << QString::fromUtf8("∼");
        QTest::newRow("950 diaeresis") << QByteArray("Big5") << QString::fromUtf8("¨");
        QTest::newRow("932 wave dash") << QByteArray("CP932") << QString::fromUtf8("〜");
        QTest::newRow("932 minus sign") << QByteArray("CP932") << QString::fromUtf8("−");
        QTest::newRow("1253 feminine ordinal") << QByteArray("CP1253") << QString::fromUtf8("ª");
    }
    void notInTheWindowsTable()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        useEncoding(charset);
        const QByteArray before("[S]\r\nA=1\r\n");
        QVERIFY(testfiles::writeBytes(m_file.path(), before));
        try {
            m_file.writeValue(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("x") + text);
            QFAIL("the write went through");
        } catch (const WriteError &error) {
            const int codePage = detail::windowsCodePageFor(charset);
            QVERIFY2(error.message().contains(QStringLiteral("which the file's character set Windows code page %1 cannot represent")
                                                  .arg(codePage)),
                     qPrintable(error.message()));
        }
        QCOMPARE(testfiles::readBytes(m_file.path()), before);
    }

    // What the table does not define reads as one replacement character where Windows reads one
    // default character; a lead byte never takes a line end, a blank or '=' into a character.
    void undefinedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("undefined pair") << hexBytes("41 A3C0 42") << (QStringLiteral("A") + QChar(0xFFFD) + QStringLiteral("B"));
        QTest::newRow("lead byte before '='") << hexBytes("41 A1 3D 42") << (QStringLiteral("A") + QChar(0xFFFD) + QStringLiteral("=B"));
        QTest::newRow("lead byte before a blank") << hexBytes("41 A1 20 42") << (QStringLiteral("A") + QChar(0xFFFD) + QStringLiteral(" B"));
        QTest::newRow("lead byte at the end of the value") << hexBytes("41 A1") << (QStringLiteral("A") + QChar(0xFFFD));
    }
    void undefinedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        useEncoding("CP950");
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nV=" + bytes + "\r\nNext=1\r\n"));
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("V|Next")),
                 (QStringList{QStringLiteral("V=") + text, QStringLiteral("Next=1")}));
    }

    // Every two-byte sequence of code page 950 read from a file and written back: the 19,720 that
    // Windows defines read as one character each and are written as the same two bytes, but for the
    // ten characters that have two sequences, where Windows writes the other one.
    void roundTripOfCodePage950()
    {
        useEncoding("CP950");
        // Windows' choice for the characters with two sequences: the sequence it reads, then the one it writes.
        const QHash<QByteArray, QByteArray> secondSequence = {
            {hexBytes("F9FA"), hexBytes("A27E")}, {hexBytes("F9FB"), hexBytes("A2A1")}, {hexBytes("F9FC"), hexBytes("A2A2")},
            {hexBytes("F9FD"), hexBytes("A2A3")}, {hexBytes("A2A4"), hexBytes("F9F9")}, {hexBytes("A2A5"), hexBytes("F9E9")},
            {hexBytes("A2A6"), hexBytes("F9EA")}, {hexBytes("A2A7"), hexBytes("F9EB")}, {hexBytes("A2CC"), hexBytes("A451")},
            {hexBytes("A2CE"), hexBytes("A4CA")}};

        // One key per lead byte; its value is every pair with a second byte of 40-7E or A1-FE, each
        // pair followed by a blank, so that a pair that makes no character cannot shift the rest.
        QByteArray file = "[Table]\r\n";
        QStringList keys;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            const QString key = QStringLiteral("L%1").arg(lead, 2, 16);
            keys << key;
            file += key.toLatin1() + '=';
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail > 0x7E && trail < 0xA1)
                    continue;
                file += char(lead);
                file += char(trail);
                file += ' ';
            }
            file += "\r\n";
        }
        QVERIFY(testfiles::writeBytes(m_file.path(), file));
        const QStringList values = m_file.readValues(QStringLiteral("Table"), keys.join(u'|'));

        PairList pairs;
        QByteArray expected = file + "\r\n[Written]\r\n";
        QSet<QChar> seen;
        int defined = 0;
        for (int i = 0; i < keys.size(); ++i) {
            const int lead = 0x81 + i;
            const QStringList read = valueOf(values, keys.at(i)).split(u' ');
            QCOMPARE(read.size(), 157);
            QStringList characters;
            QByteArray written;
            for (int t = 0; t < read.size(); ++t) {
                const int trail = t < 63 ? 0x40 + t : 0xA1 + (t - 63);
                const QString &one = read.at(t);
                if (one.contains(QChar(0xFFFD)))
                    continue; // not a character of the table
                const QByteArray pair = QByteArray(1, char(lead)) + char(trail);
                QVERIFY2(one.size() == 1, qPrintable(QString::fromLatin1(pair.toHex()) + u' ' + one));
                ++defined;
                seen.insert(one.at(0));
                characters << one;
                written += (written.isEmpty() ? "" : " ") + secondSequence.value(pair, pair);
            }
            pairs.append({keys.at(i), characters.join(u' ')});
            expected += keys.at(i).toLatin1() + '=' + written + "\r\n";
        }
        QCOMPARE(defined, 19720);
        QCOMPARE(seen.size(), 19720 - secondSequence.size());
        m_file.writeValues(QStringLiteral("Written"), pairs);
        QCOMPARE(testfiles::readBytes(m_file.path()), expected);
    }
};

QTEST_GUILESS_MAIN(CodePageTest)
#include "test_exchange_codepage.moc"
