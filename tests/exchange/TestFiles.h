#pragma once
// Small helpers for tests that look at exchange files byte by byte.

#include "exchange/IniTools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// A byte array from a string literal that may hold NUL bytes.
#define TESTFILES_RAW(literal) QByteArray(literal, sizeof(literal) - 1)

// The file the exchange tests work on, and its no-BOM character set, as the test set them.
namespace testexchange {
inline QString IniFileName;
inline QByteArray g_ansi;
inline void setAnsiEncoding(const QByteArray &name) { g_ansi = name; }
inline QByteArray ansiEncoding() { return g_ansi; }
inline exchange::ExchangeFile file() { return exchange::ExchangeFile(IniFileName, g_ansi); }
inline QStringList IniReadValues(const QString &section, const QString &keys) { return file().readValues(section, keys); }
inline void IniWriteValues(const QString &section, const exchange::PairList &pairs) { file().writeValues(section, pairs); }
inline void IniWriteValue(const QString &section, const QString &key, const QString &value)
{
    file().writeValue(section, key, value);
}
} // namespace testexchange

namespace testfiles {

// Each test starts without an exchange file (named Tovrin.ini in dir), files without byte-order
// mark read as UTF-8. A file a test made read-only is made writable first, so it can go.
inline bool startWithoutExchangeFile(const QTemporaryDir &dir)
{
    if (!dir.isValid())
        return false;
    testexchange::IniFileName = dir.filePath(QStringLiteral("Tovrin.ini"));
    QFile::setPermissions(testexchange::IniFileName, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(testexchange::IniFileName);
    testexchange::setAnsiEncoding("UTF-8");
    return true;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Text in a named character set, without byte-order mark.
inline QByteArray encoded(const char *charset, const QString &text)
{
    QStringEncoder encoder(charset);
    return encoder.encode(text);
}

// UTF-16LE text with its byte-order mark.
inline QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE", 2) + encoded("UTF-16LE", text);
}

// The file names in a directory, to see that no temporary file stays behind.
inline QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace testfiles
