#pragma once
// A file's bytes cut into lines without decoding them, so that untouched lines can be written back
// byte for byte, invalid bytes and all.

#include "exchange/TextCodec.h"

#include <QByteArray>
#include <QList>

namespace exchange::detail {

// One line: bytes [start, start + length) hold its text, followed by eolLength bytes of line end
// (none, LF, or CR LF, in the file's code units).
struct RawLine {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype eolLength = 0;
    qsizetype end() const { return start + length + eolLength; }
};

// Cuts data[from..] after each LF code unit. A CR unit right before the LF is part of the line end;
// any other CR is text. Bytes after the last LF form a last line without line end; there is no
// empty last line after a final LF.
QList<RawLine> splitLines(const QByteArray &data, qsizetype from, UnitLayout layout);

// The first code unit of the line's text that is not a blank (isBlank); 0 if there is none.
char16_t firstNonBlankUnit(const QByteArray &data, const RawLine &line, UnitLayout layout);

// Whether most line ends are CR LF rather than LF alone (also when there are none, or as many of each).
bool prefersCrLf(const QList<RawLine> &lines, UnitLayout layout);

} // namespace exchange::detail
