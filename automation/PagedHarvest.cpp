#include "automation/PagedHarvest.h"

#include "automation/Browser.h"
#include "automation/ResultText.h"
#include "automation/Scripts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace automation {

namespace {

// A single evaluation never holds the thread longer than this.
constexpr int kEvaluateMs = 2000;

struct GridState {
    bool known = false;
    QString pager;
    QString firstRow;
    bool busy = false;
};

GridState parseState(const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return {};
    const QJsonObject state = doc.object();
    return {true, state.value(QStringLiteral("pager")).toString(), state.value(QStringLiteral("firstRow")).toString(),
            state.value(QStringLiteral("busy")).toBool()};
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

bool PagedHarvest::showsPage(const QString &stateJson, int page, int perPage, const QString &previousFirstRow)
{
    const GridState state = parseState(stateJson);
    if (!state.known || state.busy || state.firstRow.isEmpty() || state.firstRow == previousFirstRow)
        return false;
    const int start = page * perPage + 1;
    // The pager's range where the pager shows one ("51 - 100 共 120 筆"), else the running number
    // in the first cell.
    static const QRegularExpression rangeStart(QStringLiteral("^\\s*(\\d{1,9})\\s*-\\s*\\d"));
    const QRegularExpressionMatch range = rangeStart.match(state.pager);
    if (range.hasMatch())
        return range.captured(1).toInt() == start;
    const std::optional<int> running = leadingNumber(state.firstRow);
    return running && *running == start;
}

QString PagedHarvest::firstRowNow(const Grid &grid)
{
    const std::optional<QString> json = m_page.browser().evaluateBlocking(stateScript(grid), kEvaluateMs);
    return json ? parseState(*json).firstRow : QString();
}

bool PagedHarvest::waitWhileBusy(const Grid &grid, const Waits &waits, const std::function<bool()> &stopped)
{
    if (grid.busy.isEmpty())
        return true;
    qint64 waited = 0;
    for (;;) {
        if (stopped())
            return false;
        const std::optional<QString> json = m_page.browser().evaluateBlocking(grid.busy + QLatin1Char(';'), kEvaluateMs);
        if (!json || *json != QLatin1String("true"))
            return true;
        if (waited >= waits.graceMs)
            return false;
        const int step = int(std::min<qint64>(std::max(waits.pollMs, 50), waits.graceMs - waited));
        m_pause(step);
        waited += step;
    }
}

bool PagedHarvest::waitForPage(int page, const Grid &grid, const Waits &waits, const QString &previousFirstRow,
                               const std::function<bool()> &stopped, QString *shownFirstRow)
{
    // Time is counted in the pauses taken, so the bound holds however the pauses are carried out;
    // in 64 bits, since a huge delay factor makes both waits reach what a timer takes.
    qint64 waited = 0;
    if (!waits.ready) {
        m_pause(waits.pauseMs);
        waited = waits.pauseMs;
    }
    const qint64 limit = qint64(waits.pauseMs) + waits.graceMs;
    for (;;) {
        if (stopped())
            return false;
        const std::optional<QString> json = m_page.browser().evaluateBlocking(stateScript(grid), kEvaluateMs);
        if (json && showsPage(*json, page, grid.rowsPerPage, previousFirstRow)) {
            *shownFirstRow = parseState(*json).firstRow;
            return true;
        }
        if (waited >= limit)
            return false;
        const int step = int(std::min<qint64>(std::max(waits.pollMs, 50), limit - waited));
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
    QString shownFirstRow; // the first row of the page shown, once a check has seen it
    int issued = 0;
    for (int p = 0; p < pages.size(); ++p) {
        if (stopped())
            return Outcome::Stopped;
        // A page still busy with a request is not read, nor turned; one that stays busy is read
        // (or turned, and then checked) as it stands.
        waitWhileBusy(grid, waits, stopped);
        if (stopped())
            return Outcome::Stopped;
        if (p > 0) {
            const QString previous = p == 1 ? firstRowNow(grid) : shownFirstRow;
            m_page.run(grid.nextPageScript);
            if (!waitForPage(p, grid, waits, previous, stopped, &shownFirstRow))
                return stopped() ? Outcome::Stopped : Outcome::PageNeverShown;
        }
        for (int row = 0; row < pages[p]; ++row, ++nextRow)
            m_page.read(QStringLiteral("row %1").arg(nextRow + 1), grid.rowScript(row),
                        [take, nextRow](const Answer &answer) { take(nextRow, answer); });
        issued += pages[p];
        if (m_progress)
            m_progress(issued, std::max(total, 0));
    }
    return Outcome::Issued;
}

} // namespace automation
