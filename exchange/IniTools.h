#pragma once
// Access to the exchange file that the calling application shares with us.
// Every call opens the file anew and lets go of it before returning.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace exchange {

// Full path of the exchange file; set once at start-up.
extern QString IniFileName;
// Whole-number factor that stretches the dialogs' waits; 0 or more once set.
extern qint32 DelayFactor;

// A refused write, or a value the file's encoding cannot hold. what() is UTF-8.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Ordered key/value items handed to IniWriteValues; values are carried whole.
using PairList = QList<QPair<QString, QString>>;

// Character set of an exchange file without a UTF-16 byte-order mark ("UTF-8", "CP950", "Big5", ...).
// Empty means the locale's character set.
void setAnsiEncoding(const QByteArray &name);
QByteArray ansiEncoding();
// Whether a character set name can serve as the no-BOM encoding (known here and ASCII-compatible).
// With a name that is not, reads fall back to the locale's set and writes to a no-BOM file are refused.
bool isEncodingSupported(const QByteArray &name);

// One "name=value" item per key of keyList ("A|B|C"), in key-list order, names spelled as given.
QStringList IniReadValues(const QString &section, const QString &keyList);
// The value after the first '=' of the first item whose name matches (case-insensitive); empty if none.
QString valueOf(const QStringList &values, const QString &name);

// Write each pair in order (no transaction), then flush. Throws WriteError.
void IniWriteValues(const QString &section, const PairList &pairs);
void IniWriteValue(const QString &section, const QString &key, const QString &value);

// Same rules on any file, with the no-BOM encoding set above. Reading never creates the file.
// (Settings reads its own file as UTF-8 through the module's internals, whatever that encoding is.)
QStringList readValues(const QString &path, const QString &section, const QString &keyList);
void writeValue(const QString &path, const QString &section, const QString &key, const QString &value);
void writeValues(const QString &path, const QString &section, const PairList &pairs);

// A pair list as shown in messages: its name=value items joined by '|'.
QString pairListText(const PairList &pairs);

} // namespace exchange
