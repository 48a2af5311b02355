#pragma once
// The INI rules applied to a file on disk: each call reads the file anew and lets go of it.

#include "exchange/IniDocument.h"
#include "exchange/IniTools.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace exchange::detail {

// Entries of the first section of that name; none when the file or section is missing.
// Never creates the file. ansiName: character set of a file without byte-order mark.
QList<IniEntry> readSectionEntries(const QString &path, const QString &section, const QByteArray &ansiName);

// The value of the first entry whose key matches, if there is one.
std::optional<QString> findValue(const QList<IniEntry> &entries, const QString &key);

// Sets the pairs in order, then gives the file its new contents in one replace (see writeContents).
// Throws WriteError "Unable to write to <full path>: <reason>", and nothing is written: with the
// system's reason when the file cannot be written (Cause::NoSpace when the disk is full); with why a
// value cannot be stored when one of the list cannot (Cause::Value, checked before anything else of
// the list is done).
void writePairs(const QString &path, const QString &section, const PairList &pairs, const QByteArray &ansiName);

} // namespace exchange::detail
