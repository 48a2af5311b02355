#include "automation/ScriptQueue.h"

namespace automation {

namespace {
const QString kNull = QStringLiteral("null");
}

quint64 ScriptQueue::issue()
{
    const quint64 request = m_next++;
    m_entries.push_back({request, false, QString()});
    return request;
}

void ScriptQueue::issueCompleted(const QString &json)
{
    m_entries.push_back({0, true, json});
}

quint64 ScriptQueue::aside()
{
    return m_next++;
}

void ScriptQueue::answer(quint64 request, const QString &json)
{
    for (Entry &e : m_entries) {
        if (!e.done && e.request == request) {
            e.done = true;
            e.json = json;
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
        e.done = true;
        e.json = kNull;
    }
}

void ScriptQueue::abandonAll()
{
    for (Entry &e : m_entries) {
        if (!e.done) {
            e.done = true;
            e.json = kNull;
        }
    }
}

std::optional<QString> ScriptQueue::takeCompleted()
{
    if (m_entries.empty() || !m_entries.front().done)
        return std::nullopt;
    QString json = std::move(m_entries.front().json);
    m_entries.pop_front();
    return json;
}

int ScriptQueue::waiting() const
{
    int n = 0;
    for (const Entry &e : m_entries)
        n += e.done ? 0 : 1;
    return n;
}

} // namespace automation
