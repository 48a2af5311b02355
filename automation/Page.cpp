#include "automation/Page.h"

#include "automation/ResultText.h"

namespace automation {

bool Answer::isNull() const { return text::trimSpacesAndControls(json).compare(QLatin1String("null"), Qt::CaseInsensitive) == 0; }

QString Answer::text() const { return text::unquote(json); }

Page::Page(Browser &browser) : m_browser(browser) {}

bool Page::step(const QString &script, const QString &label, Then then)
{
    return call(script, label, Browser::Reach::Page, Bound::Round, std::move(then));
}

bool Page::read(const QString &script, Then then, Browser::Reach reach)
{
    return call(script, QStringLiteral("read"), reach, Bound::Round, std::move(then));
}

bool Page::readAll(const QStringList &scripts, ThenAll then)
{
    // The answers come in issue order, so the last one completes the list.
    auto answers = std::make_shared<QList<Answer>>();
    const qsizetype count = scripts.size();
    for (const QString &script : scripts) {
        const bool issued = read(script, [answers, count, then](const Answer &answer) {
            answers->append(answer);
            if (answers->size() == count)
                then(*answers);
        });
        if (!issued)
            return false;
    }
    return true;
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
        [this, life, round, bound, label, then = std::move(then)](const QString &json) {
            if (life.expired())
                return;
            const bool current = bound == Bound::Always ? !m_closed : !round.expired();
            if (m_listener)
                m_listener(current ? QStringLiteral("completion") : QStringLiteral("dropped"), label, json);
            if (current && then)
                then(Answer{json});
        },
        reach);
    if (!accepted)
        return false;
    ++m_issued;
    if (m_listener)
        m_listener(QStringLiteral("script"), label, script);
    return true;
}

} // namespace automation
