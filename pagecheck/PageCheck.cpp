#include "pagecheck/PageCheck.h"

#include "automation/GridColumns.h"
#include "automation/LogLine.h"
#include "automation/ResultText.h"
#include "automation/ScaledWaits.h"
#include "automation/Scripts.h"
#include "automation/WebEngineBrowser.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupContext.h"
#include "dialogs/LookupDialog.h"
#include "snapshots/Snapshot.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace pagecheck {

namespace {

namespace js = automation::scripts;
using automation::PageFacts;
using automation::PageItem;
using dialogs::Lookup;

constexpr int kPollMs = 50;
// A page's answer to one probe; a page that does not answer in this time is asked again.
constexpr int kProbeTimeoutMs = 5000;
// The most rows a pager may count before its count is taken for a misread.
constexpr int kMaxCount = 1000000;

// Lets the event loop run until done() or the time is up; whether done.
bool waitUntil(const std::function<bool()> &done, qint64 timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer::singleShot(int(std::min<qint64>(left, 20)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// What a probe answers for an item: a pager's text (or null), else whether it is there. Every
// probe catches its own errors, so one missing scope cannot hide the other items.
QString probeOf(const PageItem &item)
{
    // A column: the grid's header cells (the lookup's own read of them), placed once all are in.
    if (item.isColumn())
        return js::invoke(QStringLiteral("gridHeaders"), {js::finderOfAll(item), QStringLiteral("function(){return null;}")});
    if (item.isPager())
        return js::invoke(QStringLiteral("pagerText"), {js::finder(item)});
    if (item.tellsNothingFound())
        return js::invoke(QStringLiteral("showsWords"), {js::finder(item), js::jsString(item.nothingFoundWords)});
    if (item.withRows && item.kind == PageItem::Kind::Element)
        return js::invoke(QStringLiteral("hasRows"), {js::finder(item)});
    return js::invoke(QStringLiteral("isThere"), {js::checker(item)});
}

// The columns among the items, each where the grid's header cells (the last look's) put it: under
// the one header that names it, or in its designed cell where none does and no other column's
// name stands there; missing where that does not hold (a name on two cells, another column's
// name on its designed cell).
void placeColumns(const QList<ItemReport *> &items, const QJsonArray &last, bool nothingFound, qint64 elapsedMs)
{
    QList<ItemReport *> reports;
    QList<automation::grid::Column> columns;
    std::optional<QList<automation::grid::HeaderCell>> headers;
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i]->item.isColumn())
            continue;
        reports << items[i];
        columns.append({items[i]->item.label, items[i]->item.columnNames, items[i]->item.designedCell});
        // Every column's look is the same read of the header cells.
        if (!headers && last.size() == items.size() && last.at(i).isArray())
            headers = automation::grid::headerCells(
                QString::fromUtf8(QJsonDocument(last.at(i).toArray()).toJson(QJsonDocument::Compact)));
    }
    if (reports.isEmpty())
        return;
    const QList<automation::grid::HeaderCell> cells = headers.value_or(QList<automation::grid::HeaderCell>{});
    const QList<automation::grid::Placement> placed = automation::grid::placeColumns(cells, columns);
    for (int c = 0; c < reports.size(); ++c) {
        ItemReport *report = reports[c];
        const automation::grid::Placement &p = placed.at(c);
        report->note.clear();
        report->text.reset();
        report->result = p.ok() ? ItemReport::Result::Found : ItemReport::Result::Missing;
        report->foundAfterMs = p.ok() ? elapsedMs : -1;
        using How = automation::grid::Placement::How;
        switch (p.how) {
        case How::Named:
            report->text = QStringLiteral("cell %1: %2").arg(p.cell + 1).arg(automation::grid::shownName(cells.at(p.cell)));
            break;
        case How::Designed:
            report->text = QStringLiteral("cell %1, as designed (no header cell names it)").arg(p.cell + 1);
            if (nothingFound && cells.isEmpty()) {
                report->result = ItemReport::Result::NotChecked;
                report->note = QStringLiteral("the query found nothing");
                report->text.reset();
                report->foundAfterMs = -1;
            }
            break;
        case How::Ambiguous: {
            QStringList which;
            for (int cell : p.cells)
                which << QString::number(cell + 1);
            report->note = QStringLiteral("its names stand on cells %1").arg(which.join(QStringLiteral(", ")));
            break;
        }
        case How::CellTaken:
            report->note = QStringLiteral("no header cell names it, and its designed cell %1 is %2, another column's")
                               .arg(p.cell + 1)
                               .arg(p.shown);
            break;
        }
    }
}

// Looks for the items in the page until each is there or the wait is over; found items end the
// wait at once. Items that need rows are judged by the page's pager: with a count of 0 they are
// not looked for. A page that says its query found nothing ends the wait too, and what it lacks
// then is not checked. Returns why results of the query were not checked (the page found nothing,
// the pager counts 0); empty when they all were.
QString lookFor(automation::Browser &browser, QList<ItemReport *> items, qint64 waitMs)
{
    if (items.isEmpty())
        return QString();
    QStringList probes;
    for (const ItemReport *report : items)
        probes << probeOf(report->item);
    const QString script = QLatin1Char('[') + probes.join(QLatin1Char(',')) + QLatin1Char(']');
    const auto pagerIndex = std::find_if(items.begin(), items.end(), [](const ItemReport *r) { return r->item.isPager(); });
    const bool hasPager = pagerIndex != items.end();

    QElapsedTimer clock;
    clock.start();
    QJsonArray last;
    const auto satisfied = [&] {
        if (last.size() != items.size())
            return false;
        std::optional<int> count;
        bool pagerOk = true;
        for (int i = 0; i < items.size(); ++i) {
            ItemReport *report = items[i];
            const QJsonValue value = last.at(i);
            if (report->item.isPager()) {
                report->text.reset();
                report->count.reset();
                if (!value.isString()) {
                    pagerOk = false;
                    continue;
                }
                report->text = value.toString();
                const automation::text::PagerCount read =
                    automation::text::pagerCount(value.toString(), report->item.unit, kMaxCount);
                if (read.ok()) {
                    report->count = read.count;
                    count = read.count;
                    if (report->foundAfterMs < 0)
                        report->foundAfterMs = clock.elapsed();
                } else {
                    pagerOk = false;
                }
            }
        }
        bool all = pagerOk;
        bool nothing = false; // the page says its query found nothing, and no count says otherwise
        for (int i = 0; i < items.size(); ++i) {
            ItemReport *report = items[i];
            if (report->item.isPager())
                continue;
            if (report->item.tellsNothingFound()) {
                nothing = nothing || (last.at(i).toBool() && !(count && *count > 0));
                continue;
            }
            if (report->item.isColumn())
                continue; // judged at the end, with the grid's other columns
            if (report->item.withRows && hasPager && (!count || *count == 0))
                continue; // judged at the end, by the pager
            if (last.at(i).toBool()) {
                if (report->foundAfterMs < 0)
                    report->foundAfterMs = clock.elapsed();
            } else {
                all = false;
            }
        }
        return all || nothing;
    };

    while (true) {
        if (const std::optional<QString> answer = browser.evaluateBlocking(script, kProbeTimeoutMs)) {
            const QJsonDocument doc = QJsonDocument::fromJson(answer->toUtf8());
            if (doc.isArray())
                last = doc.array();
        }
        if (satisfied() || clock.elapsed() >= waitMs)
            break;
        waitUntil([] { return false; }, kPollMs);
    }

    // The verdict on the last look.
    std::optional<int> count;
    const PageItem *counted = nullptr;
    bool pagerFound = false;
    for (ItemReport *report : items) {
        if (report->item.isPager() && report->text) {
            pagerFound = true;
            count = report->count;
            counted = &report->item;
        }
    }
    const PageItem *saysNothing = nullptr;
    for (int i = 0; i < items.size() && last.size() == items.size(); ++i) {
        if (items[i]->item.tellsNothingFound() && last.at(i).toBool() && !(count && *count > 0))
            saysNothing = &items[i]->item;
    }
    const QString nothingFound = QStringLiteral("the query found nothing");
    placeColumns(items, last, saysNothing != nullptr, clock.elapsed());
    for (int i = 0; i < items.size(); ++i) {
        ItemReport *report = items[i];
        const QJsonValue value = last.size() == items.size() ? last.at(i) : QJsonValue();
        if (report->item.isColumn())
            continue;
        report->note.clear();
        if (report->item.tellsNothingFound()) {
            report->result = value.toBool() ? ItemReport::Result::Found : ItemReport::Result::NotChecked;
            if (!value.toBool())
                report->note = QStringLiteral("there only when the query finds nothing");
            continue;
        }
        if (report->item.isPager()) {
            if (report->count) {
                report->result = ItemReport::Result::Found;
            } else if (saysNothing) {
                report->result = ItemReport::Result::NotChecked;
                report->note = nothingFound;
            } else {
                report->result = ItemReport::Result::Missing;
                if (report->text)
                    report->note = QStringLiteral("its text \"%1\" is not %2")
                                       .arg(report->text->simplified(), report->item.pagerFormat());
            }
            continue;
        }
        if (report->item.withRows && hasPager && !(count && *count > 0)) {
            report->result = ItemReport::Result::NotChecked;
            report->note = !pagerFound ? QStringLiteral("no pager to count the rows")
                           : count     ? QStringLiteral("the pager counts no rows")
                                       : QStringLiteral("the pager shows no count");
            continue;
        }
        report->result = value.toBool() ? ItemReport::Result::Found : ItemReport::Result::Missing;
        if (report->result == ItemReport::Result::Missing && saysNothing) {
            report->result = ItemReport::Result::NotChecked; // nothing to find: no fault of the page's
            report->note = nothingFound;
        }
        if (report->result == ItemReport::Result::Missing && report->item.withRows && count)
            report->note = QStringLiteral("the pager counts %1 rows").arg(*count);
        if (report->result != ItemReport::Result::Found)
            report->foundAfterMs = -1;
    }
    if (saysNothing)
        return QStringLiteral("the query found nothing (the page says %1), so its results were not checked")
            .arg(saysNothing->nothingFoundWords);
    if (counted && count && *count == 0)
        return QStringLiteral("its %1 counts 0, so the rows were not checked").arg(counted->label);
    return QString();
}

// "missing: 查詢結果 #queryResult, 筆數 …" for the items that are missing; empty when none is.
QString missingText(const QList<ItemReport *> &items)
{
    QStringList missing;
    for (const ItemReport *report : items) {
        if (report->result == ItemReport::Result::Missing)
            missing << QStringLiteral("%1 %2").arg(report->item.label, report->item.locator())
                           + (report->note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(report->note));
    }
    return missing.isEmpty() ? QString() : QStringLiteral("missing: ") + missing.join(QStringLiteral(", "));
}

QByteArray exchangeFileFor(const Lookup &lookup, const exchange::PairList &parameters)
{
    // UTF-8 with its byte-order mark: read the same whatever encoding the settings name.
    QByteArray bytes = "\xEF\xBB\xBF[System]\r\nSection=" + lookup.section.toUtf8() + "\r\nDelayTime=1\r\n\r\n["
                       + lookup.section.toUtf8() + "]\r\n";
    for (const auto &pair : parameters)
        bytes += pair.first.toUtf8() + '=' + pair.second.toUtf8() + "\r\n";
    return bytes;
}

class Checker {
public:
    explicit Checker(const Options &options) : m_options(options)
    {
        m_deadlineMs = automation::waits::secondsMs(std::max(1, options.settings.timing.navigationDeadline));
    }

    Report run();

private:
    struct Navigation {
        bool done = false;
        bool ok = false;
        automation::LoadOutcome outcome;
    };

    automation::Browser &browser();
    void boxesGoTo(PageReport *page);
    // With --snapshots: what the browser shows now, kept for the page (a failure's text); the
    // folder, or empty.
    QString keep(automation::Browser &browser, const PageReport &page, const QString &failure,
                 const exchange::PairList &keys = {});
    bool load(PageReport &report, const std::function<void()> &start, qint64 limitMs);
    void checkLookup(const Lookup &lookup, LookupReport &report);
    void checkLoaded(const QList<PageFacts> &pages, int index, LookupReport &report);
    void runSample(const Lookup &lookup, LookupReport &report);

    Options m_options;
    int m_deadlineMs = 60000;
    std::unique_ptr<automation::WebEngineBrowser> m_browser;
    Navigation m_navigation;
    PageReport *m_boxesFor = nullptr; // the page whose boxes the check browser reports now
    QString m_lookup;                 // the lookup being checked
    // The check's own trace, in memory: a snapshot carries it.
    std::shared_ptr<automation::Trace> m_trace = std::make_shared<automation::Trace>();
};

QString Checker::keep(automation::Browser &browser, const PageReport &page, const QString &failure,
                      const exchange::PairList &keys)
{
    if (m_options.snapshotFolder.isEmpty())
        return QString();
    m_trace->write(QStringLiteral("failure"), failure);
    snapshots::Record record;
    record.lookup = m_lookup;
    record.page = page.title();
    record.failure = failure;
    record.address = page.address;
    const automation::LoadOutcome load = browser.lastLoad();
    record.finalAddress = load.url;
    record.httpStatus = load.httpStatus;
    record.loadError = load.error;
    record.keys = keys;
    record.unattended = true;
    // The folder is the one the command line names: the check removes nothing there.
    const snapshots::Written written = snapshots::write({m_options.snapshotFolder, 0, m_options.version}, record,
                                                        snapshots::capture(browser), m_trace->lines());
    if (written.folder.isEmpty()) {
        std::fprintf(stderr, "tovrin-lookup: %s\n", automation::logLine(written.error).toLocal8Bit().constData());
        std::fflush(stderr);
    }
    return written.folder;
}

// A page's boxes would stop the check for good: they are answered at once, and each is reported
// with the page that raised it. Those raised so far go to the page before.
void Checker::boxesGoTo(PageReport *page)
{
    QCoreApplication::processEvents();
    m_boxesFor = page;
}

void reportBoxesTo(automation::Browser &browser, QObject *context, const std::function<PageReport *()> &page)
{
    browser.setAnswerPageBoxes(true);
    QObject::connect(&browser, &automation::Browser::pageBox, context,
                     [page](automation::Browser::PageBox kind, const QString &text) {
                         if (PageReport *report = page())
                             report->boxes.append({automation::pageBoxName(kind), text});
                     });
}

automation::Browser &Checker::browser()
{
    if (!m_browser) {
        m_browser = std::make_unique<automation::WebEngineBrowser>();
        m_browser->setNavigationDeadline(m_deadlineMs);
        reportBoxesTo(*m_browser, m_browser.get(), [this] { return m_boxesFor; });
        QObject::connect(m_browser.get(), &automation::Browser::navigationCompleted, m_browser.get(), [this](bool ok) {
            m_navigation.done = true;
            m_navigation.ok = ok;
            m_navigation.outcome = m_browser->lastLoad();
        });
        // Ready once its view has been shown; on the offscreen platform that shows nothing.
        m_browser->view()->resize(1280, 900);
        m_browser->view()->show();
        waitUntil([this] { return m_browser->isReady(); }, 30000);
    }
    return *m_browser;
}

// Starts a navigation and waits for it to end: within the deadline once it has started (the
// browser fails it then), and a little beyond for one that never starts.
bool Checker::load(PageReport &report, const std::function<void()> &start, qint64 limitMs)
{
    browser(); // started and ready before the clock runs: the load time is the page's own
    boxesGoTo(&report);
    m_navigation = {};
    m_trace->write(QStringLiteral("navigate"), QStringLiteral("%1: %2").arg(report.title(), report.address));
    QElapsedTimer clock;
    clock.start();
    start();
    const bool ended = waitUntil([this] { return m_navigation.done; }, limitMs);
    report.loadMs = clock.elapsed();
    if (!ended) {
        report.result = PageReport::Result::Failed;
        report.error = QStringLiteral("no navigation ended within %1 ms").arg(limitMs);
        report.snapshot = keep(browser(), report, report.error);
        return false;
    }
    report.finalAddress = m_navigation.outcome.url.toString();
    report.httpStatus = m_navigation.outcome.httpStatus;
    if (report.address.isEmpty())
        report.address = report.finalAddress;
    m_trace->write(QStringLiteral("navigated"), m_navigation.ok ? QStringLiteral("ok %1").arg(report.finalAddress)
                                                                : QStringLiteral("failed %1: %2").arg(report.finalAddress, m_navigation.outcome.error));
    if (!m_navigation.ok) {
        report.result = PageReport::Result::Failed;
        report.error = m_navigation.outcome.error;
        report.snapshot = keep(browser(), report, QStringLiteral("the page did not load: %1").arg(report.error));
        return false;
    }
    report.result = PageReport::Result::Loaded;
    return true;
}

// The page at index has loaded: its items, then the pages its links open.
void Checker::checkLoaded(const QList<PageFacts> &pages, int index, LookupReport &report)
{
    PageReport &page = report.pages[index];
    QList<ItemReport *> onLoad;
    for (ItemReport &item : page.items) {
        if (item.item.isAfterQuery())
            item.note = QStringLiteral("after the query");
        else
            onLoad << &item;
    }
    lookFor(browser(), onLoad, kItemWaitMs);
    if (const QString missing = missingText(onLoad); !missing.isEmpty())
        page.snapshot = keep(browser(), page, missing);

    for (const ItemReport &item : std::as_const(page.items)) {
        if (item.item.kind != PageItem::Kind::Link || item.item.opens.isEmpty() || item.item.isAfterQuery())
            continue;
        const auto opened = std::find_if(pages.begin(), pages.end(),
                                         [&](const PageFacts &facts) { return facts.name == item.item.opens; });
        if (opened == pages.end())
            continue;
        const int at = int(opened - pages.begin());
        PageReport &next = report.pages[at];
        if (next.result != PageReport::Result::NotReached || next.loadMs >= 0)
            continue; // checked already (two links to one page)
        if (item.result != ItemReport::Result::Found) {
            next.error = QStringLiteral("the link \"%1\" on %2 is missing").arg(item.item.name, page.title());
            continue;
        }
        const QString click = js::click(item.item) + QLatin1Char(';');
        if (load(next, [this, click] { browser().evaluateBlocking(click, kProbeTimeoutMs); }, qint64(m_deadlineMs) + kItemWaitMs))
            checkLoaded(pages, at, report);
    }
}

void Checker::checkLookup(const Lookup &lookup, LookupReport &report)
{
    m_lookup = lookup.name;
    const QList<PageFacts> pages = lookup.pages();
    for (const PageFacts &facts : pages) {
        PageReport page;
        page.name = facts.name;
        page.role = facts.role;
        for (const PageItem &item : facts.items)
            page.items.append({item});
        if (facts.role.isEmpty()) {
            // Reached through a link of another page; what stands in its way is set when that one is checked.
            const auto link = std::find_if(pages.begin(), pages.end(), [&](const PageFacts &other) {
                return std::any_of(other.items.begin(), other.items.end(),
                                   [&](const PageItem &i) { return i.opens == facts.name; });
            });
            for (const PageFacts &other : pages) {
                for (const PageItem &i : other.items) {
                    if (i.opens == facts.name)
                        page.linkTitle = i.name;
                }
            }
            page.error = link == pages.end() ? QStringLiteral("no page links to it")
                                             : QStringLiteral("its entry page %1 was not loaded").arg(link->name);
        }
        report.pages.append(page);
    }
    for (int i = 0; i < pages.size(); ++i) {
        PageReport &page = report.pages[i];
        if (pages[i].role.isEmpty())
            continue;
        page.address = m_options.settings.page(page.role);
        if (page.address.trimmed().isEmpty()) {
            page.result = PageReport::Result::NotSet;
            continue;
        }
        const QString address = page.address;
        if (load(page, [this, address] { browser().navigate(address); }, qint64(m_deadlineMs) + kItemWaitMs))
            checkLoaded(pages, i, report);
    }
    // A page behind a link of a page that was not checked says why.
    for (int i = 0; i < pages.size(); ++i) {
        PageReport &page = report.pages[i];
        if (!pages[i].role.isEmpty() || page.result != PageReport::Result::NotReached || page.linkTitle.isEmpty())
            continue;
        for (const PageReport &entry : std::as_const(report.pages)) {
            const bool links = std::any_of(entry.items.begin(), entry.items.end(),
                                           [&](const ItemReport &r) { return r.item.opens == page.name; });
            if (links && entry.result == PageReport::Result::NotSet)
                page.error = QStringLiteral("its entry page %1 is not set").arg(entry.title());
            else if (links && entry.result == PageReport::Result::Failed)
                page.error = QStringLiteral("its entry page %1 did not load").arg(entry.title());
        }
    }
    boxesGoTo(nullptr);
    if (!m_options.sample.isEmpty())
        runSample(lookup, report);
}

// The lookup's own dialog, with no window and an exchange file of its own in a temporary
// directory, runs its filling and query steps with ready waits; then its results are looked for
// in its page.
void Checker::runSample(const Lookup &lookup, LookupReport &report)
{
    SampleReport sample;
    sample.value = m_options.sample;
    const auto named = std::find_if(report.pages.begin(), report.pages.end(),
                                    [&](const PageReport &page) { return page.name == lookup.sample.page; });
    PageReport &target = lookup.sample.page.isEmpty() || named == report.pages.end() ? report.pages.first() : *named;
    sample.page = target.title();
    if (target.result != PageReport::Result::Loaded) {
        sample.note = target.result == PageReport::Result::NotSet ? QStringLiteral("its page is not set")
                                                                   : QStringLiteral("its page did not load");
        report.sample = sample;
        return;
    }
    QString error = lookup.sample.parameters ? QString() : lookup.sample.refusal;
    const exchange::PairList parameters =
        lookup.sample.parameters ? lookup.sample.parameters(m_options.sample, &error) : exchange::PairList();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tovrin.ini"));
    QFile file(path);
    if (!dir.isValid() || !error.isEmpty() || !file.open(QIODevice::WriteOnly)
        || file.write(exchangeFileFor(lookup, parameters)) < 0) {
        sample.problem = error.isEmpty() ? QStringLiteral("no temporary exchange file could be made") : error;
        report.sample = sample;
        return;
    }
    file.close();

    dialogs::LookupContext context;
    context.settings = m_options.settings;
    context.settings.timing.readyWaits = true;
    context.settings.traceFile.clear();
    context.trace = m_trace;
    // Its own failures are kept where the check's are, if anywhere.
    context.snapshots = {m_options.snapshotFolder, 0, m_options.version};
    context.exchange = exchange::ExchangeFile(path, context.settings.encoding);
    QStringList said;
    context.messages = std::make_shared<chrome::Messages>(
        [&said](chrome::MessageIcon, const QString &text) { said << text; });

    auto *dialogBrowser = new automation::WebEngineBrowser;
    reportBoxesTo(*dialogBrowser, dialogBrowser, [&target] { return &target; });
    QPointer<dialogs::LookupDialog> dialog = lookup.create(dialogBrowser, context);
    // The dialog stops the moment its query has been answered, before the event loop runs again:
    // its next steps (the harvest's page turns) would change the page the results are looked for in.
    bool queried = false;
    dialog->stopAfterQuery([&queried] { queried = true; });
    dialog->show();
    // The dialog's own navigation deadline (at least a minute), then its designed waits.
    const qint64 limit = qint64(std::max(m_deadlineMs, 60000)) + 30000;
    const bool reached = waitUntil([&] { return !dialog || !dialog->isVisible() || queried; }, limit);
    if (reached && dialog && queried) {
        sample.ran = true;
        QList<ItemReport *> afterQuery;
        for (ItemReport &item : target.items) {
            if (item.item.isAfterQuery())
                afterQuery << &item;
        }
        sample.unchecked = lookFor(*dialogBrowser, afterQuery, kItemWaitMs);
        if (const QString missing = missingText(afterQuery); !missing.isEmpty())
            sample.snapshot = keep(*dialogBrowser, target, QStringLiteral("--sample %1: %2").arg(sample.value, missing), parameters);
    } else {
        sample.problem = !reached ? QStringLiteral("the lookup's steps did not reach its query within %1 s").arg(limit / 1000)
                                  : QStringLiteral("the lookup ended before its query");
        if (!reached && dialog) // a lookup that ended by itself has kept its own failure
            sample.snapshot = keep(*dialogBrowser, target, QStringLiteral("--sample %1: %2").arg(sample.value, sample.problem),
                                   parameters);
    }
    sample.messages = said;
    QCoreApplication::processEvents(); // the boxes raised so far
    if (dialog) {
        dialog->reject(); // closes it as its close box does: nothing is written
        delete dialog.data();
    }
    report.sample = sample;
}

Report Checker::run()
{
    Report report;
    report.settingsFile = m_options.settingsFile;
    report.navigationDeadlineMs = m_deadlineMs;
    report.itemWaitMs = kItemWaitMs;
    for (const Lookup &lookup : dialogs::lookups()) {
        if (!m_options.lookups.isEmpty() && !m_options.lookups.contains(lookup.name))
            continue;
        LookupReport lookupReport;
        lookupReport.name = lookup.name;
        lookupReport.section = lookup.section;
        checkLookup(lookup, lookupReport);
        report.lookups.append(lookupReport);
    }
    return report;
}

} // namespace

Report run(const Options &options) { return Checker(options).run(); }

} // namespace pagecheck
