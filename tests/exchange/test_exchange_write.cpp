// Writing pair lists: in-place replacement, appending to a section or the file, new files, and
// byte-exact preservation of every line a write does not touch.
#include "ExchangeTest.h"
#include "exchange/IniTools.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;

// Compares whole files byte for byte around a write of key and value pairs. The table-driven slots
// store the starting bytes directly, call m_file.writeValues and compare the raw result with the
// expected bytes, so a change to any untouched line shows up. Several slots also read the values
// back through readValues, which checks that both directions agree on encoding and matching. The
// slots share m_file and m_dir, and those that expect a new file need the path to be free when
// they start.
Q_DECLARE_METATYPE(exchange::PairList)

namespace {
// A bare braced list cannot follow << in a test row, so this gives it the PairList type.
PairList pairs(std::initializer_list<QPair<QString, QString>> items) { return PairList(items); }
} // namespace

class IniWriteTest : public ExchangeTest {
    Q_OBJECT

private slots:
    // The rows pin down three cases: a key found in the section changes on its own line, a missing
    // key is added after the section's last entry in list order, and a missing section goes to the
    // end of the file.
    void writesPairs_data()
    {
        QTest::addColumn<QByteArray>("before"); // a null array: no file
        QTest::addColumn<QString>("section");
        // QTest keeps column values as QVariant, which is why PairList is declared as a metatype
        // above.
        QTest::addColumn<PairList>("items");
        QTest::addColumn<QByteArray>("after");
        const QString s = QStringLiteral("S");

        QTest::newRow("new file: no BOM, CRLF") << QByteArray() << s << pairs({{"K", "v"}})
            << QByteArray("[S]\r\nK=v\r\n");
        // QByteArray("") is empty but not null, so this row starts from a file of zero bytes,
        // unlike the row before it.
        QTest::newRow("empty file") << QByteArray("") << s << pairs({{"K", "v"}}) << QByteArray("[S]\r\nK=v\r\n");
        QTest::newRow("replace in place") << QByteArray("[S]\r\nA=1\r\nB=2\r\n") << s << pairs({{"A", "9"}})
            << QByteArray("[S]\r\nA=9\r\nB=2\r\n");
        // Everything up to the start of the old value stays, here "  mawbNO = ", while the blanks
        // after the old value go with it.
        QTest::newRow("replace keeps the line's key spelling and blanks")
            << QByteArray("[S]\r\n  mawbNO = old  \r\n") << s << pairs({{"MAWBNo", "new"}})
            << QByteArray("[S]\r\n  mawbNO = new\r\n");
        QTest::newRow("section matched without case and blanks") << QByteArray("[ s ]\r\nA=1\r\n") << s
            << pairs({{"a", "2"}}) << QByteArray("[ s ]\r\nA=2\r\n");
        // The quotes belong to the old value: the new one is written without them.
        QTest::newRow("replace a quoted value") << QByteArray("[S]\r\nA=\"x\"\r\n") << s << pairs({{"A", "y"}})
            << QByteArray("[S]\r\nA=y\r\n");
        // The blank line before [T] stays a separator because the insertion point is after the
        // last entry, not at the next header.
        QTest::newRow("append after the section's last entry")
            << QByteArray("[S]\r\nA=1\r\n\r\n[T]\r\nX=1\r\n") << s << pairs({{"B", "2"}})
            << QByteArray("[S]\r\nA=1\r\nB=2\r\n\r\n[T]\r\nX=1\r\n");
        QTest::newRow("append before trailing comment and blank lines")
            << QByteArray("[S]\nA=1\n; next: T\n\n[T]\n") << s << pairs({{"B", "2"}})
            << QByteArray("[S]\nA=1\nB=2\n; next: T\n\n[T]\n");
        QTest::newRow("append into a section with only its header") << QByteArray("[S]\r\n[T]\r\n") << s
            << pairs({{"B", "2"}}) << QByteArray("[S]\r\nB=2\r\n[T]\r\n");
        // The unfinished last line first gets a line end. Without it the result would be "A=1B=2".
        QTest::newRow("append into the last section without final newline") << QByteArray("[S]\r\nA=1") << s
            << pairs({{"B", "2"}}) << QByteArray("[S]\r\nA=1\r\nB=2\r\n");
        QTest::newRow("header as the last line without newline") << QByteArray("[S]") << s
            << pairs({{"B", "2"}}) << QByteArray("[S]\r\nB=2\r\n");
        // A new section is set off by one blank line, hence the CRLF on its own before the header.
        QTest::newRow("new section at the end, others untouched")
            << QByteArray("[System]\r\nSection=TovrinMFT\r\n[TovrinMFT]\r\nRegCode=A\r\n") << "TovrinTWCO"
            << pairs({{"ModalResult", "1"}})
            << QByteArray("[System]\r\nSection=TovrinMFT\r\n[TovrinMFT]\r\nRegCode=A\r\n\r\n[TovrinTWCO]\r\nModalResult=1\r\n");
        // Two line ends are needed here: one finishes "A=1", the other makes the blank line.
        QTest::newRow("new section after a file without final newline") << QByteArray("[S]\r\nA=1") << "T"
            << pairs({{"K", "v"}}) << QByteArray("[S]\r\nA=1\r\n\r\n[T]\r\nK=v\r\n");
        // The file already ends in a blank line, so no second one is added.
        QTest::newRow("new section after a trailing blank line") << QByteArray("[S]\nA=1\n\n") << "T"
            << pairs({{"K", "v"}}) << QByteArray("[S]\nA=1\n\n[T]\nK=v\n");
        QTest::newRow("Boss=A=B") << QByteArray("[S]\r\n") << s << pairs({{"Boss", "A=B"}})
            << QByteArray("[S]\r\nBoss=A=B\r\n");
        // '|' separates key names in a readValues request, but a pair list carries each value
        // separately, so "B=2" inside the value must not become an entry.
        QTest::newRow("value with '|' stays one value")
            << QByteArray("[S]\r\n") << s << pairs({{"Remark", "a|B=2|c"}, {"ModalResult", "1"}})
            << QByteArray("[S]\r\nRemark=a|B=2|c\r\nModalResult=1\r\n");
        // Values are neither trimmed nor quoted on the way out, and an empty value still gets its
        // line, "C=".
        QTest::newRow("values written whole, blanks and quotes included") << QByteArray("[S]\r\n") << s
            << pairs({{"A", "  x  "}, {"B", "\"q\""}, {"C", ""}})
            << QByteArray("[S]\r\nA=  x  \r\nB=\"q\"\r\nC=\r\n");
        // ModalResult comes last in the list yet keeps its place in the file; only the two keys
        // not found are appended, in the order given.
        QTest::newRow("keys not named stay, ModalResult replaced")
            << QByteArray("[TovrinStatus]\r\nAppNo=AA123\r\nModalResult=2\r\nIEType=I\r\n") << "TovrinStatus"
            << pairs({{"AppWay", "2"}, {"RLDate", "1130105"}, {"ModalResult", "1"}})
            << QByteArray("[TovrinStatus]\r\nAppNo=AA123\r\nModalResult=1\r\nIEType=I\r\nAppWay=2\r\nRLDate=1130105\r\n");
        // The second pair matches the line the first one has just added, ignoring case, so it
        // replaces the value and the first spelling "K" remains.
        QTest::newRow("the same key twice in one list: last value stays") << QByteArray() << s
            << pairs({{"K", "1"}, {"k", "2"}}) << QByteArray("[S]\r\nK=2\r\n");
        QTest::newRow("LF file stays LF") << QByteArray("[S]\nA=1\n") << s << pairs({{"A", "2"}, {"B", "3"}})
            << QByteArray("[S]\nA=2\nB=3\n");
        // CRLF ends three lines and LF one, so the appended D takes CRLF, while the replaced A
        // keeps its own LF.
        QTest::newRow("mixed ends: each line keeps its own, new line takes the most common")
            << QByteArray("[S]\r\nA=1\nB=2\r\nC=3\r\n") << s << pairs({{"A", "9"}, {"D", "4"}})
            << QByteArray("[S]\r\nA=9\nB=2\r\nC=3\r\nD=4\r\n");
        // LF wins by two to one although the line just above the new one ends in CRLF: the count
        // decides, not the neighbour.
        QTest::newRow("mixed ends, LF most common") << QByteArray("[S]\nA=1\nB=2\r\n") << s
            << pairs({{"D", "4"}}) << QByteArray("[S]\nA=1\nB=2\r\nD=4\n");
        QTest::newRow("duplicate key: first replaced") << QByteArray("[S]\nK=1\nK=2\n") << s
            << pairs({{"K", "9"}}) << QByteArray("[S]\nK=9\nK=2\n");
        // The key is looked up in the first [S] only. B is missing there and is appended, and the
        // B in the later [S] keeps its value.
        QTest::newRow("duplicate section: first gets the new key")
            << QByteArray("[S]\nA=1\n[T]\n[S]\nB=2\n") << s << pairs({{"B", "9"}})
            << QByteArray("[S]\nA=1\nB=9\n[T]\n[S]\nB=2\n");
        // Decoding and re-encoding the whole file would alter these bytes, so untouched lines must
        // be copied as they are. The header followed by \xFF still ends S, since B goes in before
        // it.
        QTest::newRow("invalid UTF-8 on untouched lines survives")
            << QByteArray("[S]\r\nJunk=\xC3\x28\xFF\xFE\r\n\x80\x81 no entry\r\nA=1\r\n[T]\xFF\r\n") << s
            << pairs({{"A", "2"}, {"B", "3"}})
            << QByteArray("[S]\r\nJunk=\xC3\x28\xFF\xFE\r\n\x80\x81 no entry\r\nA=2\r\nB=3\r\n[T]\xFF\r\n");
        QTest::newRow("Chinese value in UTF-8") << QByteArray("[S]\r\n") << s
            << pairs({{"Name", QString::fromUtf8("報單通關")}})
            << QByteArray("[S]\r\nName=\xE5\xA0\xB1\xE5\x96\xAE\xE9\x80\x9A\xE9\x97\x9C\r\n");
    }

    void writesPairs()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(PairList, items);
        QFETCH(QByteArray, after);
        // A null array means that no file is made, so the write has to create it; an empty one
        // makes a zero-byte file.
        if (!before.isNull())
            QVERIFY(testfiles::writeBytes(m_file.path(), before));
        m_file.writeValues(section, items);
        QCOMPARE(testfiles::readBytes(m_file.path()), after);
        QCOMPARE(testfiles::entriesOf(m_dir.path()), QStringList{"Tovrin.ini"}); // no temporary file left
    }

    void writtenValuesReadBack()
    {
        const PairList items = pairs({{"Boss", "A=B"}, {"Remark", "x|y"}, {"Name", QString::fromUtf8("國貿局")}});
        m_file.writeValues(QStringLiteral("TovrinTWCO"), items);
        // The section is asked for in another letter case than it was written in. The names are
        // split at '|', and the results come back as "key=value" in the order asked.
        const QStringList values = m_file.readValues(QStringLiteral("tovrintwco"), QStringLiteral("Boss|Remark|Name"));
        QCOMPARE(values, (QStringList{"Boss=A=B", "Remark=x|y", QString::fromUtf8("Name=國貿局")}));
    }

    void writeValueWritesOneKey()
    {
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nModalResult=6\r\n"));
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("ModalResult"), QStringLiteral("2"));
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nModalResult=2\r\n"));
    }

    void emptyPairListWritesNothing()
    {
        // Not even a bare section header may be written, so the file must not come into being.
        m_file.writeValues(QStringLiteral("S"), PairList());
        QVERIFY(!QFileInfo::exists(m_file.path()));
    }

    void pairListIsShownJoined()
    {
        QCOMPARE(pairListText(pairs({{"AppWay", "2"}, {"RLDate", "1130105"}, {"ModalResult", "1"}})),
                 QStringLiteral("AppWay=2|RLDate=1130105|ModalResult=1"));
        // A single pair has no separator, neither before nor after it.
        QCOMPARE(pairListText(pairs({{"ModalResult", "2"}})), QStringLiteral("ModalResult=2"));
    }

    void utf16FileStaysUtf16_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<PairList>("items");
        QTest::addColumn<QString>("after");
        QTest::newRow("replace") << "[S]\r\nA=1\r\nB=2\r\n" << "S" << pairs({{"A", QString::fromUtf8("貨櫃")}})
            << QString::fromUtf8("[S]\r\nA=貨櫃\r\nB=2\r\n");
        // The line end must be recognised and written as a two-byte unit; a single 0x0A byte would
        // shift every unit after it.
        QTest::newRow("append, LF") << "[S]\nA=1\n" << "S" << pairs({{"B", "2"}}) << "[S]\nA=1\nB=2\n";
        // The emoji lies outside the basic plane and takes a surrogate pair, four bytes, which
        // must both be written.
        QTest::newRow("new section") << "[S]\r\nA=1" << "T" << pairs({{"K", QString::fromUtf8("船名😀")}})
            << QString::fromUtf8("[S]\r\nA=1\r\n\r\n[T]\r\nK=船名😀\r\n");
        // utf16le puts the byte-order mark in front, so an empty text gives a two-byte file. The
        // new section follows the mark directly, with no blank line.
        QTest::newRow("BOM only") << "" << "T" << pairs({{"K", "v"}}) << "[T]\r\nK=v\r\n";
    }

    void utf16FileStaysUtf16()
    {
        QFETCH(QString, before);
        QFETCH(QString, section);
        QFETCH(PairList, items);
        QFETCH(QString, after);
        m_file = testfiles::withEncoding(m_file, "Big5"); // irrelevant for a file with byte-order mark
        QVERIFY(testfiles::writeBytes(m_file.path(), testfiles::utf16le(before)));
        m_file.writeValues(section, items);
        QCOMPARE(testfiles::readBytes(m_file.path()), testfiles::utf16le(after));
        // The read-back uses only the first pair, so each row needs at least one.
        QCOMPARE(valueOf(m_file.readValues(section, items.first().first), items.first().first), items.first().second);
    }

    void invalidUtf16SurvivesOnUntouchedLines()
    {
        // A lone surrogate and a half-written line before the section; the file ends in half a unit.
        const QByteArray broken = testfiles::utf16le(QStringLiteral("[X]\r\nBad=")) + QByteArray("\x00\xD8", 2)
            + testfiles::encoded("UTF-16LE", QStringLiteral("\r\n[S]\r\nA=1\r\nTail=x"));
        // The extra byte makes the file's length odd. The length 2 given above for the surrogate
        // is needed because its first byte is NUL.
        QVERIFY(testfiles::writeBytes(m_file.path(), broken + "\x41"));
        m_file.writeValues(QStringLiteral("S"), pairs({{"A", "2"}}));
        const QByteArray expectedA = testfiles::utf16le(QStringLiteral("[X]\r\nBad=")) + QByteArray("\x00\xD8", 2)
            + testfiles::encoded("UTF-16LE", QStringLiteral("\r\n[S]\r\nA=2\r\nTail=x"));
        QCOMPARE(testfiles::readBytes(m_file.path()), expectedA + "\x41");
        // What is appended goes before the half unit, which stays the file's last byte.
        m_file.writeValues(QStringLiteral("T"), pairs({{"K", "v"}}));
        // "Tail=x" had no line end, so one CRLF finishes it and the next makes the blank line
        // before [T].
        QCOMPARE(testfiles::readBytes(m_file.path()),
                 expectedA + testfiles::encoded("UTF-16LE", QStringLiteral("\r\n\r\n[T]\r\nK=v\r\n")) + "\x41");
        QCOMPARE(m_file.readValues(QStringLiteral("T"), QStringLiteral("K")), QStringList{"K=v"});
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("A|Tail")), (QStringList{"A=2", "Tail=x"}));
    }

    void oddLengthUtf16KeepsItsStrayByteLast_data()
    {
        QTest::addColumn<QByteArray>("before"); // text of the file, then one stray byte
        QTest::addColumn<QString>("section");
        QTest::addColumn<PairList>("items");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("xBefore"); // [S] X as read before the write
        // Adds the stray byte to the starting and the expected text alike, so each row states that
        // it ends up last.
        const auto le = [](const char *text) { return testfiles::utf16le(QString::fromUtf8(text)) + "\xD8"; };
        QTest::newRow("no line end, written section: key appended") << le("[S]\r\nX=y") << "S"
            << pairs({{"Z", "1"}}) << le("[S]\r\nX=y\r\nZ=1\r\n") << "y";
        // Replacing the last line adds no line end: the new value runs straight up to the stray
        // byte.
        QTest::newRow("no line end, written section: last line replaced in place") << le("[S]\r\nX=y") << "S"
            << pairs({{"X", "new"}}) << le("[S]\r\nX=new") << "y";
        QTest::newRow("no line end, another section: new section after it") << le("[S]\r\nX=y") << "T"
            << pairs({{"K", "v"}}) << le("[S]\r\nX=y\r\n\r\n[T]\r\nK=v\r\n") << "y";
        // The last line belongs to an untouched section, so it stays unfinished while L goes in
        // before the [S] header.
        QTest::newRow("no line end, an earlier section written") << le("[T]\r\nK=1\r\n[S]\r\nX=y") << "T"
            << pairs({{"K", "2"}, {"L", "3"}}) << le("[T]\r\nK=2\r\nL=3\r\n[S]\r\nX=y") << "y";
        QTest::newRow("after a line end, written section: key appended") << le("[S]\r\nX=y\r\n") << "S"
            << pairs({{"Z", "1"}}) << le("[S]\r\nX=y\r\nZ=1\r\n") << "y";
        QTest::newRow("after a line end, written section: last line replaced in place") << le("[S]\r\nX=y\r\n")
            << "S" << pairs({{"X", "新"}}) << le("[S]\r\nX=新\r\n") << "y";
        QTest::newRow("after a line end, another section: new section") << le("[S]\r\nX=y\r\n") << "T"
            << pairs({{"K", "v"}}) << le("[S]\r\nX=y\r\n\r\n[T]\r\nK=v\r\n") << "y";
        // There is no section to read yet, and a missing key reads as an empty value, "X=". The
        // write then treats the file as empty but keeps the mark and the stray byte.
        QTest::newRow("byte-order mark and the stray byte alone") << QByteArray("\xFF\xFE\xD8") << "S"
            << pairs({{"X", "y"}}) << le("[S]\r\nX=y\r\n") << "";
        // The mark is added by hand here because testfiles::encoded returns the text without one.
        const auto be = [](const char *text) {
            return "\xFE\xFF" + testfiles::encoded("UTF-16BE", QString::fromUtf8(text)) + "\xD8";
        };
        QTest::newRow("UTF-16BE, no line end, written section: key appended") << be("[S]\r\nX=y") << "S"
            << pairs({{"Z", "1"}}) << be("[S]\r\nX=y\r\nZ=1\r\n") << "y";
    }

    void oddLengthUtf16KeepsItsStrayByteLast()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(PairList, items);
        QFETCH(QByteArray, after);
        QFETCH(QString, xBefore);
        QVERIFY(testfiles::writeBytes(m_file.path(), before));
        // The half unit is no part of the last line's text.
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("X")), QStringList{"X=" + xBefore});
        m_file.writeValues(section, items);
        QCOMPARE(testfiles::readBytes(m_file.path()), after);
        QCOMPARE(valueOf(m_file.readValues(section, items.first().first), items.first().first), items.first().second);
    }

    void utf8BomFileKeepsItsBom()
    {
        // The configured charset must lose to the file's own mark: the new character is expected
        // as the three UTF-8 bytes E4 B8 AD, not in Big5.
        m_file = testfiles::withEncoding(m_file, "Big5");
        QVERIFY(testfiles::writeBytes(m_file.path(), "\xEF\xBB\xBF[S]\r\nA=1\r\n"));
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("B"), QString::fromUtf8("中"));
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\nB=\xE4\xB8\xAD\r\n"));
        // Finding A also shows that the mark is not taken as part of the "[S]" header on the first
        // line.
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("A|B")),
                 (QStringList{"A=1", QString::fromUtf8("B=中")}));
    }

    void replacesTheFileAtomically()
    {
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nA=1\r\n"));
        // Opened before the write but read only after it. The old and new contents have the same
        // length, so a rewrite in place would show up here as "A=2".
        QFile old(m_file.path());
        QVERIFY(old.open(QIODevice::ReadOnly)); // a reader holding the old file
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        // The new contents arrived by rename: the open handle still sees the complete old file.
        QCOMPARE(old.readAll(), QByteArray("[S]\r\nA=1\r\n"));
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nA=2\r\n"));
        QCOMPARE(testfiles::entriesOf(m_dir.path()), QStringList{"Tovrin.ini"});
    }
};

QTEST_GUILESS_MAIN(IniWriteTest)

#include "test_exchange_write.moc"
