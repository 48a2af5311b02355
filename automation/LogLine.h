#pragma once
// How a text stands in a line of our logs (stderr, the trace, the page check's table): on one line,
// with nothing in it that a terminal acts on. Pages write what they like into alerts, titles, cells
// and error boxes; once escaped, none of it can clear a screen, retitle a window, end our line and
// start one that looks like ours, or cut off our own words after it (a NUL does that to C strings).

#include <QString>

namespace automation {

// Line feed, carriage return and tab as \n, \r, \t; every other control character (C0, DEL, C1),
// the line and paragraph separators, the bidirectional embeddings, overrides and isolates (which
// reorder what a terminal shows) and a lone surrogate as \uXXXX. Everything else, backslashes
// included, stays as it is.
QString logLine(const QString &text);

} // namespace automation
