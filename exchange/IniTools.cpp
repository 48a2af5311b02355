#include "exchange/IniTools.h"

#include "exchange/IniFile.h"
#include "exchange/TextCodec.h"

namespace exchange {

QString IniFileName;
qint32 DelayFactor = 1;

namespace {
QByteArray g_ansiEncoding;
} // namespace

WriteError::WriteError(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

void setAnsiEncoding(const QByteArray &name)
{
    g_ansiEncoding = name.trimmed();
}

QByteArray ansiEncoding()
{
    return g_ansiEncoding;
}

bool isEncodingSupported(const QByteArray &name)
{
    return detail::isUsableCharset(name.trimmed());
}

QStringList readValues(const QString &path, const QString &section, const QString &keyList)
{
    if (keyList.isEmpty())
        return {};
    const QList<detail::IniEntry> entries = detail::readSectionEntries(path, section, g_ansiEncoding);
    QStringList values;
    for (const QString &name : keyList.split(u'|'))
        values.append(name + u'=' + detail::findValue(entries, name).value_or(QString()));
    return values;
}

QStringList IniReadValues(const QString &section, const QString &keyList)
{
    return readValues(IniFileName, section, keyList);
}

QString valueOf(const QStringList &values, const QString &name)
{
    for (const QString &item : values) {
        const qsizetype eq = item.indexOf(u'=');
        const QStringView itemName = eq < 0 ? QStringView(item) : QStringView(item).first(eq);
        if (itemName.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : item.sliced(eq + 1);
    }
    return {};
}

void writeValues(const QString &path, const QString &section, const PairList &pairs)
{
    detail::writePairs(path, section, pairs, g_ansiEncoding);
}

void writeValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    writeValues(path, section, {{key, value}});
}

void IniWriteValues(const QString &section, const PairList &pairs)
{
    writeValues(IniFileName, section, pairs);
}

void IniWriteValue(const QString &section, const QString &key, const QString &value)
{
    writeValue(IniFileName, section, key, value);
}

QString pairListText(const PairList &pairs)
{
    QStringList items;
    for (const auto &pair : pairs)
        items.append(pair.first + u'=' + pair.second);
    return items.join(u'|');
}

} // namespace exchange
