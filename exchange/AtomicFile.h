#pragma once
// Writing the exchange file so that a crash at any moment leaves either the old or the new
// contents, and clearing away what a killed write left behind.

#include <QByteArray>
#include <QString>

namespace exchange::detail {

// Why an existing file may not be written; empty when it may. It must be a regular file (after
// following links) that this process may write and that is not marked read-only: a file without
// its owner's write permission counts as read-only even for root, as the read-only attribute does
// on Windows.
QString whyNotWritable(const QString &path);

// Gives the file at path the contents data; empty text on success, otherwise the system's reason
// (and, where given, *error its number).
//
// Where the directory allows it, the data goes to a temporary file of ours beside the target,
// hidden and named so that no caller takes it for its own (".Tovrin.ini.<our pid>-<6 letters or
// digits>.tovrin-tmp"), is flushed to disk, gets the old file's permission bits (and, where
// allowed, its owner) and is renamed over the target; on failure the old file is untouched and the
// temporary file removed. Where the directory refuses new files or that rename (an existing file
// we may write in a folder we may not), the file is rewritten in place instead: the whole contents
// in one write, flushed, then cut to the new length. That keeps the file's identity, owner and
// mode, but a crash in the middle of it can leave a mixture.
QString writeContents(const QString &path, const QByteArray &data, int *error = nullptr);

// Removes the temporary files that writes to the file at path left when they were killed: only
// regular files named as ours for that file whose writer, by the pid in the name, is gone, and
// which nobody holds locked (a writer holds its lock until it dies, so a writer the pid cannot
// see, in another pid namespace, keeps its file too). No age limit: a slow write on a slow disk
// is never taken for a dead one. A pid reused since only delays the removal. Never throws.
void removeStaleTemporaries(const QString &path);

} // namespace exchange::detail
