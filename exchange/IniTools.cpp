#include "exchange/IniTools.h"

#include "exchange/AtomicFile.h"
#include "exchange/IniFile.h"
#include "exchange/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace exchange {

WriteError::WriteError(const QString &message, Cause cause)
    : std::runtime_error(message.toUtf8().toStdString()), m_cause(cause)
{
}

bool isEncodingSupported(const QByteArray &name)
{
    return detail::isUsableCharset(name.trimmed());
}

QStringList readValues(const QString &path, const QString &section, const QString &keyList,
                       const QByteArray &ansiEncoding)
{
    if (keyList.isEmpty())
        return {};
    const QList<detail::IniEntry> entries = detail::readSectionEntries(path, section, ansiEncoding.trimmed());
    QStringList values;
    for (const QString &name : keyList.split(u'|'))
        values.append(name + u'=' + detail::findValue(entries, name).value_or(QString()));
    return values;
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

void writeValues(const QString &path, const QString &section, const PairList &pairs, const QByteArray &ansiEncoding)
{
    detail::writePairs(path, section, pairs, ansiEncoding.trimmed());
}

void writeValue(const QString &path, const QString &section, const QString &key, const QString &value,
                const QByteArray &ansiEncoding)
{
    writeValues(path, section, {{key, value}}, ansiEncoding);
}

bool hasByteOrderMark(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(3);
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.startsWith("\xEF\xBB\xBF");
}

void writeAsciiValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const auto ascii = [](const QString &text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (!ascii(section) || !ascii(key) || !ascii(value))
        throw WriteError(QStringLiteral("Unable to write to %1: only ASCII text can be written into a file whose "
                                        "character set is not known")
                             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    // Latin-1 maps every byte to one character and back, so the bytes of the other lines, whatever
    // they stand for, are carried through unchanged; ASCII names are found as in any ANSI code page.
    detail::writePairs(path, section, {{key, value}}, QByteArrayLiteral("ISO-8859-1"));
}

void removeStaleTemporaries(const QString &exchangePath)
{
    detail::removeStaleTemporaries(exchangePath);
}

QString pairListText(const PairList &pairs)
{
    QStringList items;
    for (const auto &pair : pairs)
        items.append(pair.first + u'=' + pair.second);
    return items.join(u'|');
}

} // namespace exchange
