#include "automation/PagedHarvest.h"

#include "automation/Browser.h"
#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/Settling.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace automation {

namespace {

// A single evaluation never holds the thread longer than this.
constexpr int kEvaluateMs = 2000;

std::optional<QString> textOf(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<int> leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d{1,9})"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

} // namespace

QList<int> PagedHarvest::rowsPerPage(int total, int perPage)
{
    QList<int> pages;
    if (total <= 0 || perPage <= 0)
        return pages;
    for (int p = 0; p < total / perPage; ++p)
        pages.append(perPage);
    if (total % perPage)
        pages.append(total % perPage);
    return pages;
}

QString PagedHarvest::stateScript(const Grid &grid)
{
    QStringList arguments{QStringLiteral("function(){return %1;}").arg(grid.pagerElement),
                          QStringLiteral("function(){return %1;}").arg(grid.firstRowElement)};
    if (!grid.busy.isEmpty())
        arguments << QStringLiteral("function(){return %1;}").arg(grid.busy);
    return scripts::invoke(QStringLiteral("gridState"), arguments);
}

PagedHarvest::Shown PagedHarvest::shown(const QString &stateJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(stateJson.toUtf8());
    if (!doc.isObject())
        return {};
    const QJsonObject state = doc.object();
    const QJsonValue covers = state.value(QStringLiteral("covers"));
    return {true, textOf(state.value(QStringLiteral("pager"))), textOf(state.value(QStringLiteral("firstRow"))),
            state.value(QStringLiteral("busy")).toBool(), covers.isDouble() ? std::optional<int>(covers.toInt()) : std::nullopt};
}

bool PagedHarvest::showsPage(const QString &stateJson, int page, int perPage, const QString &previousFirstRow)
{
    const Shown state = shown(stateJson);
    const QString firstRow = state.firstRow.value_or(QString());
    if (!state.known || state.busy || firstRow.isEmpty() || firstRow == previousFirstRow)
        return false;
    const qint64 start = qint64(page) * perPage + 1;
    // The pager's range where the pager shows one ("51 - 100 共 120 筆", "1,001 - 1,050 共 …"), else
    // the running number in the first cell.
    if (const std::optional<text::PagerRange> range = text::pagerRange(state.pager.value_or(QString())))
        return range->from == start;
    const std::optional<int> running = leadingNumber(firstRow);
    return running && *running == start;
}

PagedHarvest::Shown PagedHarvest::look(const Grid &grid)
{
    const std::optional<QString> json = m_page.browser().evaluateBlocking(stateScript(grid), kEvaluateMs);
    return json ? shown(*json) : Shown{};
}

std::optional<PagedHarvest::Shown> PagedHarvest::waitWhileBusy(const Grid &grid, const Waits &waits,
                                                               const std::function<bool()> &stopped)
{
    qint64 waited = 0;
    for (;;) {
        if (stopped())
            return std::nullopt;
        const Shown now = look(grid);
        if (!now.busy)
            return now;
        if (waited >= waits.graceMs)
            return std::nullopt;
        const int step = int(std::min<qint64>(std::max(waits.pollMs, 1), waits.graceMs - waited));
        m_pause(step);
        waited += step;
    }
}

PagedHarvest::Turn PagedHarvest::waitForPage(int page, const Grid &grid, const Waits &waits, const Shown &before,
                                             const std::function<bool()> &stopped)
{
    // Time is counted in the pauses taken, so the bound holds however the pauses are carried out;
    // in 64 bits, since a huge delay factor makes both waits reach what a timer takes.
    qint64 waited = 0;
    if (!waits.ready) {
        m_pause(waits.pauseMs);
        waited = waits.pauseMs;
    }
    const qint64 limit = qint64(waits.pauseMs) + waits.graceMs;
    const QString previousFirstRow = before.firstRow.value_or(QString());
    // Once the page has covered itself during the turn, what it shows between two covers is not
    // the turned page yet: two looks apart must agree.
    Settling settling;
    bool covered = false;
    bool coveredNow = false;
    std::optional<int> covers = before.covers;
    for (;;) {
        if (stopped())
            return Turn::Stopped;
        const std::optional<QString> json = m_page.browser().evaluateBlocking(stateScript(grid), kEvaluateMs);
        const Shown now = json ? shown(*json) : Shown{};
        coveredNow = now.busy || (covers && now.covers && *now.covers > *covers);
        if (now.covers)
            covers = now.covers;
        if (coveredNow) {
            covered = true;
            settling.reset();
        } else if (json && showsPage(*json, page, grid.rowsPerPage, previousFirstRow)) {
            const QString seen = now.pager.value_or(QString()) + QLatin1Char('\n') + now.firstRow.value_or(QString());
            if (!covered || settling.settledWith(seen, waited))
                return Turn::Shown;
        }
        if (waited >= limit)
            return coveredNow ? Turn::Covered : Turn::NeverShown;
        int step = std::max(waits.ready ? waits.readyPollMs : waits.pollMs, 1);
        if (covered && !coveredNow)
            step = std::max(step, settling.nextLookInMs(waited));
        step = int(std::min<qint64>(step, limit - waited));
        m_pause(step);
        waited += step;
    }
}

PagedHarvest::Outcome PagedHarvest::read(int total, const Grid &grid, const Waits &waits,
                                         const std::function<bool()> &stopped, Done done)
{
    const QList<int> pages = rowsPerPage(total, grid.rowsPerPage);
    // Each read fills its own row (from 0, across pages); the harvest is over once every row has
    // been answered, or at the first row that reads nothing or whose page went (fewer rows can
    // never make a whole harvest). Every read ends, so one of the two comes.
    struct State {
        QList<std::optional<QString>> rows;
        int answered = 0;
        bool over = false;
    };
    auto state = std::make_shared<State>();
    state->rows.resize(std::max(total, 0));
    const auto take = [state, done](int row, const Answer &answer) {
        if (state->over)
            return;
        ++state->answered;
        Rows result;
        if (answer.isNull()) {
            result.firstMissing = row + 1;
            result.gone = answer.isGone();
        } else {
            state->rows[row] = answer.json;
            if (state->answered < state->rows.size())
                return;
        }
        state->over = true;
        for (const std::optional<QString> &kept : std::as_const(state->rows)) {
            if (!kept)
                break;
            result.kept.append(*kept);
        }
        done(result);
    };
    int nextRow = 0;
    for (int p = 0; p < pages.size(); ++p) {
        if (stopped())
            return Outcome::Stopped;
        // A page still busy with a request is not read, nor turned; one that stays busy fails.
        const std::optional<Shown> idle = waitWhileBusy(grid, waits, stopped);
        if (!idle)
            return stopped() ? Outcome::Stopped : Outcome::PageCovered;
        if (p > 0) {
            // The rows shown now are the page before's: the turned page must show others.
            m_page.run(grid.nextPageScript);
            switch (waitForPage(p, grid, waits, *idle, stopped)) {
            case Turn::Shown:
                break;
            case Turn::Stopped:
                return Outcome::Stopped;
            case Turn::NeverShown:
                return stopped() ? Outcome::Stopped : Outcome::PageNeverShown;
            case Turn::Covered:
                return stopped() ? Outcome::Stopped : Outcome::PageCovered;
            }
        }
        for (int row = 0; row < pages[p]; ++row, ++nextRow)
            m_page.read(QStringLiteral("row %1").arg(nextRow + 1), grid.rowScript(row),
                        [take, nextRow](const Answer &answer) { take(nextRow, answer); });
        if (m_progress)
            m_progress(nextRow, std::max(total, 0));
    }
    return Outcome::Issued;
}

} // namespace automation
