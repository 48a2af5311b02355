// Writes that must be refused, and what a write keeps of the file beside its contents.
//
// The tests run as root, which may write any file whatever its permission bits. A file without its
// owner's write permission is still refused, because the module treats that bit like the read-only
// attribute on Windows, which stops administrators too; so "chmod a-w" makes a real refusal for
// root and for everybody else. A missing directory or a directory in place of the file are
// refused by the system itself; a full or read-only disk is a small tmpfs of the test's own.
#include "PrivateMount.h"
#include "ExchangeTest.h"
#include "exchange/ExchangeFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace exchange;

namespace {

QString messageOf(const std::function<void()> &write, WriteError::Cause *cause = nullptr)
{
    try {
        write();
    } catch (const WriteError &error) {
        if (cause)
            *cause = error.cause();
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// The system's own words for an error, as the refusal carries them.
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

class WriteRefusalTest : public ExchangeTest {
    Q_OBJECT

private slots:
    void readOnlyFileIsRefused()
    {
        QVERIFY(testfiles::writeBytes(m_file.path(), "[TovrinStatus]\r\nAppNo=1\r\n"));
        m_file.writeValues(QStringLiteral("TovrinStatus"), {{"AppWay", "2"}}); // an earlier, allowed write
        QVERIFY(::chmod(QFile::encodeName(m_file.path()).constData(), 0444) == 0);
        const QByteArray before = testfiles::readBytes(m_file.path());

        WriteError::Cause cause = WriteError::Cause::Value;
        const QString message = messageOf([this] {
            m_file.writeValues(QStringLiteral("TovrinStatus"), {{"RLDate", "1130105"}, {"ModalResult", "1"}});
        }, &cause);
        QCOMPARE(message, QStringLiteral("Unable to write to ") + m_file.path() + QStringLiteral(": ") + systemText(EACCES));
        QCOMPARE(cause, WriteError::Cause::File); // no write would go through
        QCOMPARE(testfiles::readBytes(m_file.path()), before); // earlier write stays, later ones absent
        QCOMPARE(before, QByteArray("[TovrinStatus]\r\nAppNo=1\r\nAppWay=2\r\n"));
        QCOMPARE(modeOf(m_file.path()), mode_t(0444));
        QCOMPARE(testfiles::entriesOf(m_dir.path()), QStringList{"Tovrin.ini"});

        QCOMPARE(messageOf([this] { m_file.writeValue(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v")); }),
                 QStringLiteral("Unable to write to ") + m_file.path() + QStringLiteral(": ") + systemText(EACCES));
        QCOMPARE(testfiles::readBytes(m_file.path()), before);
    }

    void unwritablePathIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fullPath");
        QTest::addColumn<int>("error");
        const QString missingDir = m_dir.filePath(QStringLiteral("no-such-dir/Tovrin.ini"));
        QTest::newRow("missing directory") << missingDir << missingDir << ENOENT;
        QTest::newRow("a directory in place of the file") << m_dir.path() << m_dir.path() << EISDIR;
        QTest::newRow("relative path: message has the full path") << QStringLiteral("no-such-dir-here/Tovrin.ini")
            << QDir::current().absoluteFilePath(QStringLiteral("no-such-dir-here/Tovrin.ini")) << ENOENT;
        QTest::newRow("no file name set") << QString() << QString() << ENOENT;
    }

    void unwritablePathIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, fullPath);
        QFETCH(int, error);
        m_file = ExchangeFile(path, "UTF-8");
        QCOMPARE(messageOf([this] { m_file.writeValues(QStringLiteral("S"), {{"K", "v"}}); }),
                 QStringLiteral("Unable to write to ") + fullPath + QStringLiteral(": ") + systemText(error));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no-such-dir"))));
    }

    // A disk that is full or read-only: the refusal says so, and the file and folder stay as they were.
    void refusedByTheDisk_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::addColumn<int>("fillerKiB");     // taken up by another file on the 64 KiB disk
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("error");
        const QByteArray big = "[S]\r\nA=1\r\nPad=" + QByteArray(40 * 1024, 'p') + "\r\n";
        QTest::newRow("no space for the new contents beside the old") << big << 0 << false << ENOSPC;
        QTest::newRow("no space for a new file") << QByteArray() << 64 << false << ENOSPC;
        QTest::newRow("read-only file system") << QByteArray("[S]\r\nA=1\r\n") << 0 << true << EROFS;
        QTest::newRow("read-only file system, no file yet") << QByteArray() << 0 << true << EROFS;
    }

    void refusedByTheDisk()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, fillerKiB);
        QFETCH(bool, readOnly);
        QFETCH(int, error);
        const QString mountPoint = m_dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(mountPoint));
        testfiles::SmallDisk disk(mountPoint, 64);
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no tmpfs of our own here: ") + disk.problem()));
        const ExchangeFile file(mountPoint + QStringLiteral("/Tovrin.ini"), "UTF-8");
        if (!before.isNull())
            QVERIFY(testfiles::writeBytes(file.path(), before));
        if (fillerKiB > 0) // fills the disk up to its last byte, or as far as it goes
            testfiles::writeBytes(mountPoint + QStringLiteral("/filler"), QByteArray(fillerKiB * 1024, 'f'));
        if (readOnly)
            QVERIFY(disk.makeReadOnly());
        const QStringList entries = testfiles::entriesOf(mountPoint);

        QCOMPARE(messageOf([&file] { file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")); }),
                 QStringLiteral("Unable to write to ") + file.path() + QStringLiteral(": ") + systemText(error));
        QCOMPARE(testfiles::readBytes(file.path()), before.isNull() ? QByteArray() : before);
        QCOMPARE(testfiles::entriesOf(mountPoint), entries); // no temporary file left
    }

    void pairThatCannotBeStoredIsRefused_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        const QByteArray latin1File("[S]\r\nA=caf\xE9\r\n");
        QTest::newRow("CJK into a Latin-1 file") << QByteArray("ISO-8859-1") << latin1File
            << QString::fromUtf8("報單") << QString::fromUtf8("holds \"報\" (U+5831), which the file's character set ISO-8859-1 cannot represent");
        QTest::newRow("euro sign into Latin-1") << QByteArray("ISO-8859-1") << latin1File << QString::fromUtf8("5 €")
            << QStringLiteral("(U+20AC)");
        QTest::newRow("emoji into Big5") << QByteArray("Big5") << QByteArray("[S]\r\n") << QString::fromUtf8("船名😀")
            << QStringLiteral("(U+1F600), which the file's character set Windows code page 950 cannot represent");
        QTest::newRow("emoji into CP950") << QByteArray("CP950") << QByteArray("[S]\r\n") << QString::fromUtf8("😀")
            << QStringLiteral("(U+1F600)");
        QTest::newRow("CJK into a new Latin-1 file") << QByteArray("ISO-8859-1") << QByteArray()
            << QString::fromUtf8("中") << QStringLiteral("(U+4E2D)");
        QTest::newRow("lone surrogate into UTF-8") << QByteArray("UTF-8") << QByteArray("[S]\r\n")
            << QString(QChar(0xD83D)) << QStringLiteral("(U+D83D)");
        QTest::newRow("lone surrogate into UTF-16LE") << QByteArray("UTF-8") << testfiles::utf16le("[S]\r\n")
            << (QStringLiteral("x") + QChar(0xDE00)) << QStringLiteral("UTF-16LE cannot represent");
        QTest::newRow("LF") << QByteArray("UTF-8") << QByteArray("[S]\r\n") << QStringLiteral("a\nb")
            << QStringLiteral("holds a line break (CR or LF)");
        QTest::newRow("CR LF") << QByteArray("UTF-8") << QByteArray("[S]\r\n") << QStringLiteral("a\r\nb")
            << QStringLiteral("holds a line break (CR or LF)");
        QTest::newRow("CR") << QByteArray("Big5") << QByteArray("[S]\r\n") << QStringLiteral("a\rb")
            << QStringLiteral("holds a line break (CR or LF)");
        QTest::newRow("NUL") << QByteArray("UTF-8") << QByteArray("[S]\r\n") << (QStringLiteral("a") + QChar(0))
            << QStringLiteral("holds a NUL character");
    }

    void pairThatCannotBeStoredIsRefused()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        m_file = testfiles::withEncoding(m_file, charset);
        if (!before.isNull())
            QVERIFY(testfiles::writeBytes(m_file.path(), before));

        WriteError::Cause cause = WriteError::Cause::File;
        const QString message = messageOf([&] {
            m_file.writeValues(QStringLiteral("S"), {{"First", "1"}, {"Remark", value}, {"Last", "3"}});
        }, &cause);
        const QString expectedStart = QStringLiteral("Unable to write to %1: the value of \"Remark\" ").arg(m_file.path());
        QVERIFY2(message.startsWith(expectedStart), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(cause, WriteError::Cause::Value);
        // Nothing of the list is written, not even the pair before the refused one; no file is made.
        if (before.isNull())
            QVERIFY(!QFileInfo::exists(m_file.path()));
        else
            QCOMPARE(testfiles::readBytes(m_file.path()), before);
    }

    // A refused value anywhere in a list, first or last, into a section the file has or not:
    // the file stays byte for byte, other sections and earlier results included.
    void refusedValueWritesNothingOfTheList_data()
    {
        QTest::addColumn<int>("badAt");
        QTest::addColumn<QString>("section");
        QTest::newRow("first, section present") << 0 << "TovrinVesReg";
        QTest::newRow("last, section present") << 9 << "TovrinVesReg";
        QTest::newRow("middle, new section") << 4 << "TovrinNew";
    }
    void refusedValueWritesNothingOfTheList()
    {
        QFETCH(int, badAt);
        QFETCH(QString, section);
        m_file = testfiles::withEncoding(m_file, "CP950");
        const QByteArray before = "; \xb3\xf8\xb3\xe6\r\n[TovrinVesReg]\r\nRegCode=KEL2403\r\nVesselName=old\r\n"
                                  "ModalResult=6\r\n\r\n[Other]\r\nA=1\r\n";
        QVERIFY(testfiles::writeBytes(m_file.path(), before));
        PairList pairs;
        for (int i = 0; i < 10; ++i)
            pairs.append({QStringLiteral("Key%1").arg(i), i == badAt ? QString::fromUtf8("\xF0\x9F\x9A\xA2 ship") : QStringLiteral("v")});
        pairs.append({QStringLiteral("ModalResult"), QStringLiteral("6")});
        WriteError::Cause cause = WriteError::Cause::File;
        const QString message = messageOf([&] { m_file.writeValues(section, pairs); }, &cause);
        QVERIFY2(message.contains(QStringLiteral("the value of \"Key%1\" holds").arg(badAt)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("(U+1F6A2)")), qPrintable(message));
        QCOMPARE(cause, WriteError::Cause::Value);
        QCOMPARE(testfiles::readBytes(m_file.path()), before);
    }

    void badNamesAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty key") << "S" << "" << "the key name is empty";
        QTest::newRow("blank key") << "S" << "  " << "the key name is empty";
        QTest::newRow("key with '='") << "S" << "A=B" << "the key name \"A=B\"";
        QTest::newRow("key like a header") << "S" << "[X" << "the key name \"[X\" begins with '['";
        QTest::newRow("key like a comment") << "S" << ";c" << "begins with ';'";
        QTest::newRow("key with a line break") << "S" << "a\nb" << "the key name";
        QTest::newRow("section with ']'") << "a]b" << "K" << "the section name \"a]b\"";
        QTest::newRow("section with a line break") << "a\r\nb" << "K" << "the section name";
    }

    void badNamesAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        const QByteArray before("[S]\r\nA=1\r\n");
        QVERIFY(testfiles::writeBytes(m_file.path(), before));
        const QString message = messageOf([&] { m_file.writeValue(section, key, QStringLiteral("v")); });
        QVERIFY2(message.startsWith(QStringLiteral("Unable to write to ") + m_file.path() + QStringLiteral(": ")),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(testfiles::readBytes(m_file.path()), before);
    }

    void unknownCharsetReadsButRefusesWrites()
    {
        m_file = testfiles::withEncoding(m_file, "x-no-such-charset");
        QVERIFY(!isEncodingSupported("x-no-such-charset"));
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nA=1\r\n"));
        QCOMPARE(m_file.readValues(QStringLiteral("S"), QStringLiteral("A")), QStringList{"A=1"});
        WriteError::Cause cause = WriteError::Cause::Value;
        const QString message =
            messageOf([this] { m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")); }, &cause);
        QVERIFY2(message.contains(QStringLiteral("\"x-no-such-charset\" is not available")), qPrintable(message));
        QCOMPARE(cause, WriteError::Cause::File); // no value at all could be written
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nA=1\r\n"));
        // A file with a byte-order mark does not depend on that set.
        QVERIFY(testfiles::writeBytes(m_file.path(), testfiles::utf16le("[S]\r\nA=1\r\n")));
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        QCOMPARE(testfiles::readBytes(m_file.path()), testfiles::utf16le("[S]\r\nA=2\r\n"));
    }

    void permissionsAreKept_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("0600") << 0600u;
        QTest::newRow("0640") << 0640u;
        QTest::newRow("0666") << 0666u;
        QTest::newRow("0751") << 0751u;
        QTest::newRow("0644") << 0644u;
        QTest::newRow("02664 (set-group-id)") << 02664u;
    }

    void permissionsAreKept()
    {
        QFETCH(uint, mode);
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nA=1\r\n"));
        QVERIFY(::chmod(QFile::encodeName(m_file.path()).constData(), mode_t(mode)) == 0);
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        QCOMPARE(uint(modeOf(m_file.path())), mode);
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nA=2\r\n"));
    }

    void ownerIsKeptWhenRoot()
    {
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        QVERIFY(testfiles::writeBytes(m_file.path(), "[S]\r\nA=1\r\n"));
        QVERIFY(::chown(QFile::encodeName(m_file.path()).constData(), 65534, 65534) == 0);
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(m_file.path()).constData(), &st) == 0);
        QCOMPARE(uint(st.st_uid), 65534u);
        QCOMPARE(uint(st.st_gid), 65534u);
    }

    void newFileFollowsTheUmask()
    {
        const mode_t old = ::umask(027);
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
        ::umask(old);
        QCOMPARE(modeOf(m_file.path()), mode_t(0640));
    }

    void writesThroughASymbolicLink()
    {
        QTemporaryDir other;
        const QString target = other.filePath(QStringLiteral("real.ini"));
        QVERIFY(testfiles::writeBytes(target, "[S]\r\nA=1\r\n"));
        QVERIFY(QFile::link(target, m_file.path()));
        m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        QVERIFY(QFileInfo(m_file.path()).isSymLink());
        QCOMPARE(testfiles::readBytes(target), QByteArray("[S]\r\nA=2\r\n"));
        QCOMPARE(testfiles::entriesOf(other.path()), QStringList{"real.ini"});
    }
};

int main(int argc, char **argv)
{
    testfiles::enterPrivateMountNamespace(); // while this is the only thread; tests skip if it failed
    QCoreApplication app(argc, argv);
    WriteRefusalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_exchange_write_refusal.moc"
