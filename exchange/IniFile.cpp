#include "exchange/IniFile.h"

#include "exchange/AtomicFile.h"
#include "exchange/IniSyntax.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace exchange::detail {

namespace {

// Reads the whole file; nothing when it is missing or unreadable (*why, where given, then says why).
std::optional<QByteArray> readAllBytes(const QString &path, QString *why = nullptr)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return std::nullopt;
    }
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
    const auto refuse = [&refused](const QString &why) { return WriteError(refused + QStringLiteral(": ") + why); };
    if (path.isEmpty())
        throw refuse(whyNotWritable(path));
    QByteArray data;
    if (QFileInfo::exists(path)) {
        if (const QString why = whyNotWritable(path); !why.isEmpty())
            throw refuse(why);
        QString why;
        std::optional<QByteArray> existing = readAllBytes(path, &why);
        if (!existing)
            throw refuse(why.isEmpty() ? QStringLiteral("the file cannot be read") : why);
        data = std::move(*existing);
    }

    IniDocument document(std::move(data), ansiName);
    if (const QString why = document.codec().unusableReason(); !why.isEmpty())
        throw refuse(why);
    // All or nothing: a value the file cannot store refuses the whole list before anything is
    // written, so a caller never finds half of this result beside the rest of an earlier one.
    for (const auto &pair : pairs) {
        if (const QString why = document.valueProblem(pair.first, pair.second); !why.isEmpty())
            throw WriteError(refused + QStringLiteral(": ") + why, WriteError::Cause::Value);
    }
    for (const auto &pair : pairs) {
        if (const QString why = document.setValue(section, pair.first, pair.second); !why.isEmpty())
            throw refuse(why);
    }
    int error = 0;
    if (const QString why = writeContents(path, document.bytes(), &error); !why.isEmpty())
        throw WriteError(refused + QStringLiteral(": ") + why,
                         error == ENOSPC || error == EDQUOT ? WriteError::Cause::NoSpace : WriteError::Cause::File);
}

} // namespace exchange::detail
