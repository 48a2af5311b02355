#pragma once
// What tovrin-lookup --check-pages found, and how it is shown: a table for a person (aligned for
// CJK text) or one JSON document for a script, and the exit code. Kept free of the browser so the
// shapes are tested by plain tables.

#include "automation/PageFacts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pagecheck {

struct ItemReport {
    enum class Result { Found, Missing, NotChecked };
    automation::PageItem item;
    Result result = Result::NotChecked;
    QString note;              // why it was not checked, or what is wrong with what was found
    std::optional<QString> text; // a pager: the text it showed
    std::optional<int> count;    // a pager: the count read from it
    qint64 foundAfterMs = -1;    // from the end of the load (or of the query) until it was there
};

// A box the page raised (alert, confirm, prompt, leave), answered at once by the check.
struct PageBoxReport {
    QString kind; // "alert", "confirm", "prompt", "leave"
    QString text;
};

struct PageReport {
    enum class Result {
        Loaded,     // the document loaded; its items were looked for
        Failed,     // the navigation failed (error status, no connection, no answer in time)
        NotSet,     // no address in the settings: not checked, no exit code
        NotReached, // opened by a link that is missing, or from a page that did not load
    };
    QString name;        // the page in its own words
    QString role;        // its [Pages] key; empty for a page opened by a link
    QString linkTitle;   // for a page opened by a link: the link's title
    Result result = Result::NotReached;
    QString address;     // asked for (for a page opened by a link: the link's target as loaded)
    QString finalAddress;
    int httpStatus = 0;  // an error status; 0 when the engine names none
    qint64 loadMs = -1;
    QString error;       // why it failed or was not reached
    QList<ItemReport> items;
    QList<PageBoxReport> boxes; // in the order the page raised them
    QString snapshot;    // with --snapshots: the folder that keeps what the page showed

    // "GB301 進口報單通關流程查詢", or the name alone for a page opened by a link.
    QString title() const;
};

struct SampleReport {
    QString value;
    QString page;        // the page its results show on
    bool ran = false;    // the lookup's own steps reached its query
    QString problem;     // why it did not reach its query: counts as a failure
    QString note;        // why it was not run (its page not set or not loaded): counts as nothing itself
    QStringList messages; // what the lookup's dialog said in its boxes
    // Why results of its query were not checked ("the query found nothing (the page says 查無資料),
    // so its results were not checked"): a sample that checks nothing counts as a failure.
    QString unchecked;
    QString snapshot; // with --snapshots: the folder that keeps what its page showed then
};

struct LookupReport {
    QString name;    // "status"
    QString section; // "TovrinStatus"
    QList<PageReport> pages;
    std::optional<SampleReport> sample;
};

struct Report {
    QString settingsFile;    // empty: the built-in defaults
    int navigationDeadlineMs = 0;
    int itemWaitMs = 0;
    QList<LookupReport> lookups;

    // The first thing that failed, in the order of the report, or that nothing was checked (no
    // page has an address); empty when there is none.
    QString firstProblem() const;
    // 0 when every checked item was found, every page loaded, and something was checked; else 1.
    int exitCode() const { return firstProblem().isEmpty() ? 0 : 1; }
};

// Columns a text takes on a terminal: East Asian wide and full-width characters two, combining
// marks and control characters none, every other one.
int displayWidth(const QString &text);

// The table for a person; with a problem its last line names the first one.
QString tableText(const Report &report);
// One JSON document, UTF-8, ending with a line break.
QByteArray reportJson(const Report &report);

} // namespace pagecheck
