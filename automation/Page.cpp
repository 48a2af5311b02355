#include "automation/Page.h"

namespace automation {

const Answer &Answers::operator[](const QString &name) const
{
    const auto found = m_byName.constFind(name);
    if (found == m_byName.cend())
        qFatal("no read named %s in this batch", qPrintable(name));
    return *found;
}

bool Answers::anyGone() const
{
    for (const Answer &answer : m_byName) {
        if (answer.isGone())
            return true;
    }
    return false;
}

Page::Page(Browser &browser) : m_browser(browser) {}

Request Page::request() const
{
    Request r;
    r.m_state = std::make_shared<Request::State>();
    r.m_round = m_round;
    return r;
}

bool Page::step(const QString &script, const QString &name, Then then)
{
    return call(script, name, Browser::Reach::Page, Bound::Round, std::move(then));
}

Request Page::read(const QString &name, const QString &script, Then then, Browser::Reach reach)
{
    const Request r = request();
    call(script, QStringLiteral("read ") + name, reach, Bound::Round,
         [state = r.m_state, then = std::move(then)](const Answer &answer) {
             state->settled = true;
             if (then)
                 then(answer);
         });
    return r;
}

Request Page::readAll(const Reads &reads, ThenAll then)
{
    const Request r = request();
    auto answers = std::make_shared<Answers>();
    for (const Read &one : reads) {
        Q_ASSERT_X(!answers->m_names.contains(one.name), "Page::readAll", "two reads of one name");
        answers->m_names.append(one.name);
    }
    if (reads.isEmpty()) {
        r.m_state->settled = true;
        if (then)
            then(*answers);
        return r;
    }
    // Every read ends, so the batch does once each of its reads has been answered.
    auto left = std::make_shared<qsizetype>(reads.size());
    for (const Read &one : reads) {
        read(one.name, one.script, [answers, left, state = r.m_state, then, name = one.name](const Answer &answer) {
            answers->m_byName.insert(name, answer);
            if (--*left > 0)
                return;
            state->settled = true;
            if (then)
                then(*answers);
        });
    }
    return r;
}

bool Page::run(const QString &script)
{
    return call(script, QStringLiteral("click"), Browser::Reach::Page, Bound::Round, {});
}

bool Page::ask(const QString &script, Then then)
{
    return call(script, QStringLiteral("poll"), Browser::Reach::Page, Bound::Always, std::move(then));
}

void Page::endRound() { m_round = std::make_shared<char>(); }

void Page::close()
{
    m_closed = true;
    m_round.reset();
}

bool Page::call(const QString &script, const QString &label, Browser::Reach reach, Bound bound, Then then)
{
    if (m_closed)
        return false;
    // The browser is told nothing of rounds: an answer finds out on arrival whether its round lasts.
    const std::weak_ptr<char> life = m_life;
    const std::weak_ptr<char> round = m_round;
    const bool accepted = m_browser.evaluate(
        script,
        [this, life, round, bound, label, then = std::move(then)](const Answer &answer) {
            if (life.expired())
                return;
            const bool current = bound == Bound::Always ? !m_closed : !round.expired();
            if (m_listener) {
                const QString event = !current ? QStringLiteral("dropped")
                                      : answer.isGone() ? QStringLiteral("gone")
                                                        : QStringLiteral("completion");
                m_listener(event, label, answer.isGone() ? QStringLiteral("its document went before it answered") : answer.json);
            }
            if (current && then)
                then(answer);
        },
        reach);
    if (m_listener)
        m_listener(accepted ? QStringLiteral("script") : QStringLiteral("refused"), label, script);
    if (accepted)
        ++m_issued;
    return accepted;
}

} // namespace automation
