#pragma once
// Access to the exchange file that the calling application shares with us.
// Every call opens the file anew and lets go of it before returning.

#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace exchange {

// A refused write, or a value the file's encoding cannot hold. what() is UTF-8.
class WriteError : public std::runtime_error {
public:
    enum class Cause {
        File,  // the file (its place, its permissions, its disk, its character set) takes no write
        Value, // the file takes writes, but a value of the list cannot be stored in it
        NoSpace, // the disk (or the user's quota) has no room for the new contents; the file is as it was
    };
    explicit WriteError(const QString &message, Cause cause = Cause::File);
    QString message() const { return QString::fromUtf8(what()); }
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

// Ordered key/value items handed to a write; values are carried whole.
using PairList = QList<QPair<QString, QString>>;

// Whether a character set name can serve as the no-BOM encoding (known here and ASCII-compatible).
// With a name that is not, reads fall back to the locale's set and writes to a no-BOM file are refused.
bool isEncodingSupported(const QByteArray &name);

// The INI rules on a file at path. ansiEncoding is the character set of a file without a UTF-16
// byte-order mark ("UTF-8", "CP950", "Big5", ...); empty means the locale's. Reading never creates
// the file.
// One "name=value" item per key of keyList ("A|B|C"), in key-list order, names spelled as given.
QStringList readValues(const QString &path, const QString &section, const QString &keyList,
                       const QByteArray &ansiEncoding = {});
// All pairs in one replace of the file, flushed: a crash leaves the old file or the new one. Throws
// WriteError ("Unable to write to <full path>: <reason>"); nothing of the list is written then, also
// when only one value cannot be stored (Cause::Value).
void writeValues(const QString &path, const QString &section, const PairList &pairs,
                 const QByteArray &ansiEncoding = {});
void writeValue(const QString &path, const QString &section, const QString &key, const QString &value,
                const QByteArray &ansiEncoding = {});

// Whether the file at path begins with a byte-order mark (UTF-16LE, UTF-16BE, UTF-8), which names its
// character set whatever the no-BOM setting says. False for a file that is missing or unreadable.
bool hasByteOrderMark(const QString &path);

// One key written into a file whose character set is not known: key, section and value must be
// ASCII, whose bytes every ANSI code page shares, and every other byte of the file stays as it is.
// One replace of the file, like every write. Throws WriteError (also for text that is not ASCII).
void writeAsciiValue(const QString &path, const QString &section, const QString &key, const QString &value);

// Removes what writes to the exchange file at path left behind when they were killed: our own
// temporary files beside it (".Tovrin.ini.<pid>-<random>.tovrin-tmp") whose writer is gone. Nothing
// else is touched, the caller's files least of all. Call once at start-up, before reading the file.
void removeStaleTemporaries(const QString &exchangePath);

// The value after the first '=' of the first item whose name matches (case-insensitive); empty if none.
QString valueOf(const QStringList &values, const QString &name);

// A pair list as shown in messages: its name=value items joined by '|'.
QString pairListText(const PairList &pairs);

} // namespace exchange
