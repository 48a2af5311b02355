#pragma once
// Looking at an exchange file after a run: the values a dialog wrote, and every other line, which
// must have stayed byte for byte.

#include "exchange/IniTools.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

namespace exchangebytes {

// The file's lines with their endings, minus the entries of section whose keys are in keys
// (compared without letter case).
inline QList<QByteArray> otherLines(const QByteArray &file, const QByteArray &section, const QList<QByteArray> &keys)
{
    QSet<QByteArray> lowerKeys;
    for (const QByteArray &key : keys)
        lowerKeys.insert(key.toLower());
    QList<QByteArray> out;
    bool inSection = false;
    qsizetype start = 0;
    while (start < file.size()) {
        qsizetype end = file.indexOf('\n', start);
        end = end < 0 ? file.size() : end + 1;
        const QByteArray line = file.mid(start, end - start);
        start = end;
        const QByteArray bare = line.trimmed();
        if (bare.startsWith('['))
            inSection = bare.toLower() == '[' + section.toLower() + ']';
        const qsizetype eq = bare.indexOf('=');
        if (inSection && eq > 0 && lowerKeys.contains(bare.left(eq).trimmed().toLower()))
            continue;
        out << line;
    }
    return out;
}

// A key's value as the exchange-file rules read it from these bytes (no BOM: UTF-8).
inline QString value(const QByteArray &file, const QString &section, const QString &key)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    f.close();
    return exchange::valueOf(exchange::readValues(path, section, key, "UTF-8"), key);
}

} // namespace exchangebytes
