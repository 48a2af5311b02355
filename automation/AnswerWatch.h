#pragma once
// A query's answer told apart from what the page showed before it. A page that keeps its last
// answer, or redraws its grid in place, shows that answer until this query's comes; a page that
// covers itself with an overlay while its request runs may show, for a moment between two covers,
// what stood before. So a look is taken as the answer only when nothing covers the page; after the
// page has covered itself, only once two looks about 100 ms apart find it uncovered and showing
// the same (Settling); and where it shows exactly what stood before, only once that has stood
// uncovered and unchanged for the designed wait (the same query asked twice has the same answer).
// A page that never covers itself and shows something new is taken at the first look. The watch
// knows nothing of how a look is taken: the caller takes them and says when.

#include "automation/Settling.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace automation {

class AnswerWatch {
public:
    struct Look {
        bool covered = false;          // an overlay covers the page now
        bool coveredMeanwhile = false; // the page says it covered itself since the last look
        QString shown;                 // what the result area shows, as one text
    };
    struct Verdict {
        bool take = false;
        bool covered = false;  // not taken: the page is covered (now or since the last look)
        int lookAgainInMs = 0; // not taken: in how long a look may decide it
    };

    // shownBefore: what the result area showed when the query was sent. unchangedMs: how long a
    // look that shows just that must stand before it is taken.
    AnswerWatch(const QString &shownBefore, int unchangedMs, int apartMs = Settling::kApartMs);

    Verdict look(const Look &look, qint64 now);
    // Whether a look so far found the page covered, now or meanwhile.
    bool wasCovered() const { return m_wasCovered; }

private:
    QString m_before;
    int m_unchangedMs;
    Settling m_settling;
    bool m_wasCovered = false;
    // Since when the looks have found the page uncovered, showing what stood before.
    std::optional<qint64> m_sameSince;
    std::optional<QString> m_lastShown; // what the last uncovered look found
};

} // namespace automation
