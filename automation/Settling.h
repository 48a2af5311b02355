#pragma once
// What a page shows is taken only once it holds still: two looks about 100 ms apart that find the
// same. A page that redraws in place (values that arrive one after another, an overlay that lifts
// and comes back while a request runs) shows for a moment what is not its answer; one look can
// catch that moment, two looks apart that agree cannot. The rule knows nothing of how a look is
// taken (a read answered later, a blocking evaluation between pauses): the caller takes them.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace automation {

class Settling {
public:
    static constexpr int kApartMs = 100;

    explicit Settling(int apartMs = kApartMs) : m_apartMs(apartMs) {}

    // A look taken at now (a steady clock's milliseconds): true when it finds what the look it is
    // compared with found, and that one was taken about apartMs or more before. A look that finds
    // something else becomes the one the next look is compared with; one that agrees too soon
    // changes nothing.
    bool settledWith(const QString &look, qint64 now);
    // In how many ms the next look may settle it (0: now).
    int nextLookInMs(qint64 now) const;
    // Forget the looks so far (a new query, a new page).
    void reset() { m_first.reset(); }

    int apartMs() const { return m_apartMs; }

private:
    // A timer may fire a little early: a look this much sooner than apartMs still counts as apart.
    int slackMs() const { return m_apartMs / 10; }

    int m_apartMs;
    struct Look {
        QString seen;
        qint64 at = 0;
    };
    std::optional<Look> m_first;
};

} // namespace automation
