#include "automation/ScriptQueue.h"

namespace automation {

namespace {
const QString kNull = QStringLiteral("null");
}

quint64 ScriptQueue::issue(ScriptCall call)
{
    const quint64 request = m_next++;
    m_entries.push_back({request, false, QString(), std::move(call), m_document, false});
    return request;
}

void ScriptQueue::issueCompleted(ScriptCall call)
{
    // No document ever had it: it is no value of the page shown now, nor of the next one.
    m_entries.push_back({0, true, kNull, std::move(call), m_document, true});
}

quint64 ScriptQueue::aside()
{
    return m_next++;
}

void ScriptQueue::answer(quint64 request, const QString &json)
{
    for (Entry &e : m_entries) {
        if (!e.done && e.request == request) {
            settle(e, json);
            return;
        }
        if (e.request > request)
            return; // requests grow along the queue
    }
}

void ScriptQueue::loseBefore(quint64 request)
{
    for (Entry &e : m_entries) {
        if (e.done)
            continue;
        if (e.request >= request)
            return;
        settle(e, kNull);
    }
}

void ScriptQueue::abandonAll()
{
    for (Entry &e : m_entries) {
        if (!e.done)
            settle(e, kNull);
    }
}

void ScriptQueue::settle(Entry &entry, const QString &json)
{
    entry.done = true;
    entry.json = json;
    entry.documentGone = entry.document != m_document;
}

std::optional<ScriptQueue::Answered> ScriptQueue::takeAnswered()
{
    if (m_entries.empty() || !m_entries.front().done)
        return std::nullopt;
    Entry &front = m_entries.front();
    const bool gone = front.call.documentBound && front.documentGone;
    Answered answered{std::move(front.json), std::move(front.call), gone};
    m_entries.pop_front();
    return answered;
}

int ScriptQueue::waiting() const
{
    int n = 0;
    for (const Entry &e : m_entries)
        n += e.done ? 0 : 1;
    return n;
}

} // namespace automation
