#pragma once
// Small helpers for tests that look at exchange files byte by byte.

#include "exchange/ExchangeFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// A byte array from a string literal that may hold NUL bytes.
#define TESTFILES_RAW(literal) QByteArray(literal, sizeof(literal) - 1)

namespace testfiles {

// The exchange file a test starts with: Tovrin.ini in dir, not there yet, files without byte-order
// mark read as UTF-8. A file an earlier test made read-only is made writable first, so it can go.
inline exchange::ExchangeFile freshExchangeFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("Tovrin.ini"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    return exchange::ExchangeFile(path, "UTF-8");
}

// The same file read and written with another no-BOM character set.
inline exchange::ExchangeFile withEncoding(const exchange::ExchangeFile &file, const QByteArray &charset)
{
    return exchange::ExchangeFile(file.path(), charset);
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
