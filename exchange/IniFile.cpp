#include "exchange/IniFile.h"

#include "exchange/AtomicFile.h"
#include "exchange/IniSyntax.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace exchange::detail {

namespace {

// Reads the whole file; nothing when it is missing or unreadable.
std::optional<QByteArray> readAllBytes(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

QString refusal(const QString &path)
{
    const QString full = path.isEmpty() ? path : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return QStringLiteral("Unable to write to %1").arg(full);
}

} // namespace

QList<IniEntry> readSectionEntries(const QString &path, const QString &section, const QByteArray &ansiName)
{
    const std::optional<QByteArray> data = readAllBytes(path);
    if (!data)
        return {};
    return IniDocument(*data, ansiName).sectionEntries(section);
}

std::optional<QString> findValue(const QList<IniEntry> &entries, const QString &key)
{
    for (const IniEntry &entry : entries) {
        if (sameName(entry.key, key))
            return entry.value;
    }
    return std::nullopt;
}

void writePairs(const QString &path, const QString &section, const PairList &pairs, const QByteArray &ansiName)
{
    if (pairs.isEmpty())
        return;
    const QString refused = refusal(path);
    if (path.isEmpty())
        throw WriteError(refused);
    QByteArray data;
    if (QFileInfo::exists(path)) {
        if (!mayReplace(path))
            throw WriteError(refused);
        std::optional<QByteArray> existing = readAllBytes(path);
        if (!existing)
            throw WriteError(refused);
        data = std::move(*existing);
    }

    IniDocument document(std::move(data), ansiName);
    QString pairProblem;
    qsizetype written = 0;
    for (const auto &pair : pairs) {
        const QString why = document.setValue(section, pair.first, pair.second);
        if (!why.isEmpty()) {
            pairProblem = refused + QStringLiteral(": ") + why;
            break;
        }
        ++written;
    }
    if (written > 0 && !replaceAtomically(path, document.bytes()))
        throw WriteError(refused);
    if (!pairProblem.isEmpty())
        throw WriteError(pairProblem);
}

} // namespace exchange::detail
