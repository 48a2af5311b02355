#pragma once
// Replacing a file so that a crash at any moment leaves either the old or the new contents.

#include <QByteArray>
#include <QString>

namespace exchange::detail {

// Whether an existing file may be replaced: a regular file (after following links) that this
// process may write and that is not marked read-only. A file without its owner's write permission
// counts as read-only even for root, as the read-only attribute does on Windows.
bool mayReplace(const QString &path);

// Writes data to a temporary file in the same directory, flushes it to disk, gives it the old
// file's permission bits (and, where allowed, its owner), and renames it over path. False when
// any step fails; the old file is then untouched and no temporary file is left behind.
bool replaceAtomically(const QString &path, const QByteArray &data);

} // namespace exchange::detail
