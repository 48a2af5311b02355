#include "automation/ScriptRouter.h"

#include "automation/Browser.h"
#include "automation/ResultText.h"

#include <algorithm>
#include <limits>

namespace automation {

bool Completion::isNull() const { return text::trimBlanks(json).compare(QLatin1String("null"), Qt::CaseInsensitive) == 0; }

int ScriptRouter::counter() const { return m_counter; }

void ScriptRouter::setCounter(int value)
{
    ++m_round;
    m_counter = value;
}

bool ScriptRouter::runStep(const QString &script) { return run(script, {ScriptPurpose::Step, counter(), 0, m_round, {}}); }

bool ScriptRouter::runRead(const QString &script, int kind) { return run(script, {ScriptPurpose::Read, 0, kind, m_round, {}}); }

bool ScriptRouter::runClick(const QString &script) { return run(script, {ScriptPurpose::Click, 0, 0, m_round, {}}); }

bool ScriptRouter::runPoll(const QString &script, PollAnswer answer)
{
    return run(script, {ScriptPurpose::Poll, 0, 0, m_round, std::move(answer)});
}

bool ScriptRouter::run(const QString &script, Note note)
{
    // A dropped script never completes, so it must not take a place among the notes.
    if (!m_browser.executeScript(script))
        return false;
    ++m_issued;
    if (m_listener)
        m_listener(QStringLiteral("script"), describe(note.purpose, note.purpose == ScriptPurpose::Step ? note.step : note.kind),
                   script);
    m_notes.append(std::move(note));
    return true;
}

QString ScriptRouter::describe(ScriptPurpose purpose, int stepOrKind)
{
    switch (purpose) {
    case ScriptPurpose::Step:
        return QStringLiteral("step %1").arg(stepOrKind);
    case ScriptPurpose::Read:
        return QStringLiteral("read %1").arg(stepOrKind);
    case ScriptPurpose::Click:
        return QStringLiteral("click");
    case ScriptPurpose::Poll:
        return QStringLiteral("poll");
    }
    return {};
}

std::optional<Completion> ScriptRouter::take(const QString &json)
{
    // A completion nobody asked for (none should come) counts as an ignored click.
    Note note = m_notes.isEmpty() ? Note{ScriptPurpose::Click} : m_notes.takeFirst();
    if (m_listener)
        m_listener(QStringLiteral("completion"),
                   describe(note.purpose, note.purpose == ScriptPurpose::Step ? note.step : note.kind), json);
    if (note.purpose == ScriptPurpose::Poll) {
        if (note.answer)
            note.answer(json);
        return std::nullopt;
    }
    if (note.purpose == ScriptPurpose::Step && note.round == m_round && note.step < std::numeric_limits<int>::max())
        m_counter = std::max(m_counter, note.step + 1);
    return Completion{note.purpose, note.step, note.kind, json};
}

int ScriptRouter::outstanding(ScriptPurpose purpose, int kind) const
{
    return int(std::count_if(m_notes.begin(), m_notes.end(), [&](const Note &n) {
        return n.purpose == purpose && (kind < 0 || n.purpose != ScriptPurpose::Read || n.kind == kind);
    }));
}

} // namespace automation
