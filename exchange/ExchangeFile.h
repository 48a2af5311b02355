#pragma once
// The exchange file of one run: where it lies and how a file without byte-order mark is encoded.
// Handed to whoever reads or writes it; nothing about it is process-wide.

#include "exchange/IniTools.h"

#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>

namespace exchange {

// One key of a section and where its value goes: the key is spelled once, beside its place.
struct Binding {
    QString key;
    std::function<void(const QString &value)> store;
};
using Bindings = QList<Binding>;

// The text of the key as it stands.
Binding bind(const QString &key, QString *field);
// True exactly when the value is on (case-sensitive, as the caller writes it).
Binding bindFlag(const QString &key, bool *field, const QString &on);
// A whole number (WholeNumber.h); a value that is none throws ConversionError when read, which
// stops the read there.
Binding bindNumber(const QString &key, int *field);

class ExchangeFile {
public:
    ExchangeFile() = default;
    explicit ExchangeFile(QString path, QByteArray ansiEncoding = {})
        : m_path(std::move(path)), m_ansiEncoding(ansiEncoding.trimmed())
    {
    }

    const QString &path() const { return m_path; }
    const QByteArray &ansiEncoding() const { return m_ansiEncoding; }

    // The section's keys in one read of the file, stored in the order given; a missing key or
    // section reads as empty text. A store that throws (a number that is none) stops there: that
    // key and the later ones keep what their fields held.
    void read(const QString &section, const Bindings &bindings) const;
    // One key's value.
    QString value(const QString &section, const QString &key) const;

    // "name=value" items, one per key of keyList ("A|B|C"), as the private-profile rules read them.
    QStringList readValues(const QString &section, const QString &keyList) const
    {
        return exchange::readValues(m_path, section, keyList, m_ansiEncoding);
    }
    void writeValues(const QString &section, const PairList &pairs) const
    {
        exchange::writeValues(m_path, section, pairs, m_ansiEncoding);
    }
    void writeValue(const QString &section, const QString &key, const QString &value) const
    {
        exchange::writeValue(m_path, section, key, value, m_ansiEncoding);
    }

    // The no-BOM character set named for this file when the file has no byte-order mark and the name
    // is none we know: every write would be refused. Empty when the file can be written (or is missing).
    QByteArray unknownEncoding() const
    {
        if (isEncodingSupported(m_ansiEncoding) || !QFileInfo::exists(m_path) || hasByteOrderMark(m_path))
            return {};
        return m_ansiEncoding;
    }

private:
    QString m_path;
    QByteArray m_ansiEncoding;
};

} // namespace exchange
