#include "automation/WebEngineScriptQueue.h"

namespace automation {

namespace {
const QString kNull = QStringLiteral("null");
}

quint64 WebEngineScriptQueue::issue()
{
    const quint64 request = m_next++;
    m_entries.push_back({request, false, QString()});
    return request;
}

void WebEngineScriptQueue::issueCompleted(const QString &json)
{
    m_entries.push_back({0, true, json});
}

std::optional<quint64> WebEngineScriptQueue::probe()
{
    if (waiting() == 0)
        return std::nullopt;
    return aside();
}

quint64 WebEngineScriptQueue::aside()
{
    return m_next++;
}

void WebEngineScriptQueue::answer(quint64 request, const QString &json)
{
    for (Entry &e : m_entries) {
        if (e.done)
            continue;
        if (e.request < request) {
            e.done = true;
            e.json = kNull;
        } else if (e.request == request) {
            e.done = true;
            e.json = json;
        } else {
            break; // requests grow along the queue
        }
    }
}

void WebEngineScriptQueue::abandonAll()
{
    for (Entry &e : m_entries) {
        if (!e.done) {
            e.done = true;
            e.json = kNull;
        }
    }
}

std::optional<QString> WebEngineScriptQueue::takeCompleted()
{
    if (m_entries.empty() || !m_entries.front().done)
        return std::nullopt;
    QString json = std::move(m_entries.front().json);
    m_entries.pop_front();
    return json;
}

int WebEngineScriptQueue::waiting() const
{
    int n = 0;
    for (const Entry &e : m_entries)
        n += e.done ? 0 : 1;
    return n;
}

} // namespace automation
