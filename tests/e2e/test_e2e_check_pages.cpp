// tovrin-lookup --check-pages, the real executable against the replica pages, with no display at
// all (no DISPLAY, no WAYLAND_DISPLAY, no Qt platform named): every page found; the replica's
// drift switches named exactly; pages that fail, never answer or are not set; --sample running a
// lookup's own query; the JSON document; the exit codes. Runs of a group go at the same time.

#include "pagecheck/CheckReport.h"
#include "pagecheck/PageCheck.h"
#include "tests/support/TableColumns.h"
#include "tests/support/ToolHome.h"
#include "tests/support/ReplicaProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#ifndef TOVRIN_LOOKUP_EXE
#error "TOVRIN_LOOKUP_EXE must name the built executable"
#endif

namespace {

// Every page role and its replica path.
const QList<QPair<QString, QString>> kRoles{
    {QStringLiteral("GB301"), QStringLiteral("/APGQ/GB301")},
    {QStringLiteral("GB307"), QStringLiteral("/APGQ/GB307")},
    {QStringLiteral("GB309"), QStringLiteral("/APGQ/GB309")},
    {QStringLiteral("GB321"), QStringLiteral("/APGQ/GB321")},
    {QStringLiteral("GB319"), QStringLiteral("/APGQ/GB319")},
    {QStringLiteral("ManifestEntry"), QStringLiteral("/DBQ/manifest")},
    {QStringLiteral("VesselRegister"), QStringLiteral("/DBQ/vesselRegister")},
    {QStringLiteral("CompanyBasic"), QStringLiteral("/fb/web/queryBasicf.do")},
};

const QString kNotSet = QStringLiteral("<not set>");

// One run of the tool with its own settings file.
class CheckRun {
public:
    CheckRun(const QByteArray &settings, const QStringList &arguments)
    {
        const QString path = m_dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(settings);
        file.close();
        QProcessEnvironment env = m_home.environment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.start(QStringLiteral(TOVRIN_LOOKUP_EXE),
                        QStringList{QStringLiteral("--check-pages"), QStringLiteral("--settings"), path} + arguments);
    }

    // Waits for the end; false when it did not come in time (the process is then killed).
    bool finish(int limitMs = 120000)
    {
        if (!m_process.waitForFinished(limitMs)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return false;
        }
        out = m_process.readAllStandardOutput();
        err = m_process.readAllStandardError();
        exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
        return true;
    }

    QStringList lines() const { return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QString lastLine() const { return lines().value(lines().size() - 1); }
    QStringList linesWith(const QString &text) const { return lines().filter(text); }
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
    QString describe() const { return QStringLiteral("exit %1\n%2\n%3").arg(exitCode).arg(QString::fromUtf8(out), QString::fromUtf8(err)); }

    int exitCode = -1;
    QByteArray out;
    QByteArray err;

private:
    QTemporaryDir m_dir;
    ToolHome m_home;
    QProcess m_process;
};

// The lookup's entry in the JSON document, and a page of it by its role or name.
QJsonObject lookupIn(const QJsonObject &json, const QString &name)
{
    for (const QJsonValue &value : json.value(QStringLiteral("lookups")).toArray()) {
        if (value.toObject().value(QStringLiteral("lookup")).toString() == name)
            return value.toObject();
    }
    return {};
}

QJsonObject pageIn(const QJsonObject &lookup, const QString &roleOrName)
{
    for (const QJsonValue &value : lookup.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject page = value.toObject();
        if (page.value(QStringLiteral("role")).toString() == roleOrName
            || page.value(QStringLiteral("page")).toString() == roleOrName)
            return page;
    }
    return {};
}

QJsonObject itemIn(const QJsonObject &page, const QString &locator)
{
    for (const QJsonValue &value : page.value(QStringLiteral("items")).toArray()) {
        if (value.toObject().value(QStringLiteral("item")).toString() == locator)
            return value.toObject();
    }
    return {};
}


const QString kPager = QStringLiteral("#queryResult span[class=\"k-pager-info k-label\"]");
const QString kRows = QStringLiteral("#queryResult tbody[role=\"rowgroup\"]");

} // namespace

class CheckPagesEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<ReplicaProcess> m_replica;

    // [Pages] with every role at its replica page; overrides add a query to a role's address,
    // replace its path and query (a value starting with "/"), or leave the role empty (kNotSet).
    QByteArray settings(const QMap<QString, QString> &overrides = {}, const QByteArray &more = {}) const
    {
        QByteArray text = "[Pages]\n";
        for (const auto &[role, path] : kRoles) {
            const QString extra = overrides.value(role);
            text += role.toUtf8() + '=';
            if (extra != kNotSet)
                text += m_replica->url(extra.startsWith(QLatin1Char('/')) ? extra : path + extra).toEncoded();
            text += '\n';
        }
        return text + more;
    }

    static void finishAll(const QList<CheckRun *> &runs)
    {
        for (CheckRun *run : runs)
            QVERIFY2(run->finish(), "a check did not end in time");
    }

private slots:
    void initTestCase()
    {
        m_replica = std::make_unique<ReplicaProcess>();
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
    }

    // All five lookups' pages as the replica has them: everything found, the table lined up,
    // the JSON saying the same, and nothing on stderr.
    void everyPageFound()
    {
        CheckRun table(settings(), {});
        CheckRun json(settings(), {QStringLiteral("--json")});
        finishAll({&table, &json});

        QVERIFY2(table.exitCode == 0, qPrintable(table.describe()));
        QCOMPARE(table.lastLine(), QStringLiteral("OK: every checked item was found."));
        QVERIFY(table.linesWith(QStringLiteral("MISSING")).isEmpty());
        QVERIFY(table.linesWith(QStringLiteral("FAILED")).isEmpty());
        QVERIFY2(table.err.isEmpty(), table.err.constData());
        // Every row's columns start where the header's do.
        const QStringList lines = table.lines();
        const int header = int(lines.indexOf(QRegularExpression(QStringLiteral("LOOKUP .*"))));
        QVERIFY(header >= 0);
        const QList<int> starts = cellStarts(lines.at(header));
        int rows = 0;
        for (int i = header + 1; i < lines.size() && QRegularExpression(QStringLiteral("^(status|gb319|manifest|vessel|company) ")).match(lines.at(i)).hasMatch(); ++i, ++rows) {
            const QList<int> row = cellStarts(lines.at(i));
            const QList<int> expected = row.size() == 4 ? QList<int>{starts[0], starts[1], starts[2], starts[4]} : starts;
            QVERIFY2(row == expected, qPrintable(lines.at(i)));
        }
        QVERIFY2(rows > 60, qPrintable(QString::number(rows)));

        QVERIFY2(json.exitCode == 0, qPrintable(json.describe()));
        const QJsonObject doc = json.json();
        QCOMPARE(doc.value(QStringLiteral("ok")).toBool(), true);
        QVERIFY(doc.value(QStringLiteral("problem")).isNull());
        QStringList names;
        int pages = 0;
        for (const QJsonValue &lookup : doc.value(QStringLiteral("lookups")).toArray()) {
            names << lookup.toObject().value(QStringLiteral("lookup")).toString();
            for (const QJsonValue &pageValue : lookup.toObject().value(QStringLiteral("pages")).toArray()) {
                const QJsonObject page = pageValue.toObject();
                ++pages;
                QCOMPARE(page.value(QStringLiteral("result")).toString(), QStringLiteral("loaded"));
                QCOMPARE(page.value(QStringLiteral("http")).toString(), QStringLiteral("ok"));
                QVERIFY(page.value(QStringLiteral("loadMs")).toInt() >= 0);
                QVERIFY(page.value(QStringLiteral("finalAddress")).toString().startsWith(m_replica->origin()));
                for (const QJsonValue &itemValue : page.value(QStringLiteral("items")).toArray()) {
                    const QJsonObject item = itemValue.toObject();
                    const bool onLoad = item.value(QStringLiteral("when")).toString() == QLatin1String("onLoad");
                    QCOMPARE(item.value(QStringLiteral("result")).toString(),
                             onLoad ? QStringLiteral("found") : QStringLiteral("not checked"));
                }
            }
        }
        QCOMPARE(names, (QStringList{"status", "gb319", "manifest", "vessel", "company"}));
        QCOMPARE(pages, 9);
        // The manifest's query page is the one its entry page's link opens.
        const QJsonObject query = pageIn(lookupIn(doc, QStringLiteral("manifest")), QStringLiteral("海運進口艙單資料查詢二"));
        QVERIFY(query.value(QStringLiteral("role")).isNull());
        QCOMPARE(query.value(QStringLiteral("link")).toString(), QStringLiteral("海運進口艙單資料查詢二（FOR報關業者、倉儲業）"));
        QCOMPARE(QUrl(query.value(QStringLiteral("address")).toString()).path(), QStringLiteral("/DBQ/manifest/import2"));
        const QJsonObject declNo = itemIn(pageIn(lookupIn(doc, QStringLiteral("status")), QStringLiteral("GB301")),
                                          QStringLiteral("#declNo"));
        QCOMPARE(declNo.value(QStringLiteral("label")).toString(), QStringLiteral("報單號碼"));
        QVERIFY(declNo.value(QStringLiteral("foundAfterMs")).toInt() >= 0);
    }

    // A status page given as the portal's menu entry brings its form into its document seconds
    // after its load (6 s): the check waits for it as a lookup does and says how long after the
    // load each item appeared; the --sample lookup fills that form once it is there and finds its
    // results.
    void lateFormIsWaitedFor()
    {
        const QString menu = QStringLiteral("/APGQ/LoginFree?breadCrumbs=免證查詢服務,進口通關流程,openMenu('/APGQ/GB301')");
        CheckRun table(settings({{QStringLiteral("GB301"), menu}}), {QStringLiteral("--lookup"), QStringLiteral("status")});
        CheckRun json(settings({{QStringLiteral("GB301"), menu}}),
                      {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("--sample"),
                       QStringLiteral("AA/14/001/00051")});
        finishAll({&table, &json});

        QVERIFY2(table.exitCode == 0, qPrintable(table.describe()));
        const QStringList declNoLines = table.linesWith(QStringLiteral("GB301 進口報單通關流程查詢    #declNo"));
        QCOMPARE(declNoLines.size(), 1);
        const QRegularExpressionMatch after =
            QRegularExpression(QStringLiteral("found \\(after (\\d+) ms\\)$")).match(declNoLines.first());
        QVERIFY2(after.hasMatch(), qPrintable(declNoLines.first()));
        QVERIFY2(after.captured(1).toInt() >= 5000 && after.captured(1).toInt() < 10000, qPrintable(declNoLines.first()));

        QVERIFY2(json.exitCode == 0, qPrintable(json.describe()));
        const QJsonObject status = lookupIn(json.json(), QStringLiteral("status"));
        const QJsonObject gb301 = pageIn(status, QStringLiteral("GB301"));
        for (const QString &item : {QStringLiteral("#declNo"), QStringLiteral("#GB301_SEARCH")}) {
            const QJsonObject found = itemIn(gb301, item);
            QCOMPARE(found.value(QStringLiteral("result")).toString(), QStringLiteral("found"));
            QVERIFY2(found.value(QStringLiteral("foundAfterMs")).toInt() >= 5000, qPrintable(item));
        }
        // Items of pages whose form is there at once appear at once.
        QVERIFY(itemIn(pageIn(status, QStringLiteral("GB307")), QStringLiteral("#imDeclNo")).value(QStringLiteral("foundAfterMs")).toInt() < 5000);
        const QJsonObject sample = status.value(QStringLiteral("sample")).toObject();
        QCOMPARE(sample.value(QStringLiteral("ran")).toBool(), true);
        QCOMPARE(itemIn(gb301, kPager).value(QStringLiteral("result")).toString(), QStringLiteral("found"));
        QCOMPARE(itemIn(gb301, kPager).value(QStringLiteral("count")).toInt(), 51);
    }

    // A page that has changed: the check names exactly what is gone, with its label, and nothing
    // else; what is there beside it was found at once. One case per lookup at least; the runs go at
    // the same time, each waiting out its item.
    void driftIsNamed()
    {
        struct Case {
            const char *name;
            QString lookup;
            QString role;
            QString query; // the drift switch on the role's address
            QString page;
            QString item;
            QString label;
        };
        const QString link = QStringLiteral("[title=\"海運進口艙單資料查詢二（FOR報關業者、倉儲業）\"]");
        const QList<Case> cases{
            {"a button removed", "status", "GB301", "?remove=GB301_SEARCH", "GB301 進口報單通關流程查詢", "#GB301_SEARCH", "查詢"},
            {"a function renamed", "status", "GB309", "?rename=doQuery", "GB309 出口報單通關流程查詢", "doQuery()", "查詢"},
            {"a field removed", "gb319", "GB319", "?remove=mawb", "GB319 空運貨物通關流程查詢", "#mawb", "主提單號碼"},
            {"the link removed", "manifest", "ManifestEntry", "?remove=" + link, "ManifestEntry 艙單資料查詢", link,
             "艙單資料查詢二"},
            {"the query page's function renamed, passed on by the link", "manifest", "ManifestEntry", "?rename=doQuery1",
             "海運進口艙單資料查詢二", "doQuery1()", "查詢"},
            {"a radio button removed", "vessel", "VesselRegister", "?remove=inlineRadio2", "VesselRegister 船舶掛號資料查詢",
             "#inlineRadio2", "依船名及航次"},
            {"the number field removed", "company", "CompanyBasic", "?remove=q_BanNo", "CompanyBasic 廠商基本資料查詢",
             "#q_BanNo", "統一編號"},
        };
        std::vector<std::unique_ptr<CheckRun>> runs;
        for (const Case &c : cases)
            runs.push_back(std::make_unique<CheckRun>(settings({{c.role, c.query}}), QStringList{QStringLiteral("--lookup"), c.lookup}));
        for (const auto &run : runs)
            QVERIFY2(run->finish(), "a check did not end in time");

        int foundBeside = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Case &c = cases.at(qsizetype(i));
            const CheckRun &run = *runs.at(i);
            const QString what = QStringLiteral("%1: %2\n%3").arg(c.lookup, QLatin1String(c.name), run.describe());
            QVERIFY2(run.exitCode == 1, qPrintable(what));
            const QStringList missing = run.linesWith(QStringLiteral("MISSING"));
            QVERIFY2(missing.size() == 1, qPrintable(what));
            QVERIFY2(missing.constFirst().contains(c.page) && missing.constFirst().contains(c.item)
                         && missing.constFirst().contains(c.label),
                     qPrintable(what));
            QVERIFY2(run.lastLine()
                         == QStringLiteral("FIRST PROBLEM: %1 · %2: %3 %4 missing").arg(c.lookup, c.page, c.label, c.item),
                     qPrintable(what));
            // What was there at once beside the missing item says so: when an item appeared is
            // kept from the first look that found it, not taken again at each look of the wait.
            static const QRegularExpression foundAfter(QStringLiteral(" found(: .*)? \\(after (\\d+) ms\\)$"));
            for (const QString &line : run.linesWith(c.page)) {
                const QRegularExpressionMatch found = foundAfter.match(line);
                if (!found.hasMatch())
                    continue;
                QVERIFY2(found.captured(2).toInt() < pagecheck::kItemWaitMs / 2, qPrintable(what + QLatin1Char('\n') + line));
                ++foundBeside;
            }
        }
        QVERIFY(foundBeside >= 4); // most changed pages keep other items
    }

    // A page's boxes (a portal announces maintenance with alert()) would stop the check for good:
    // they are answered at once and reported with the page that raised them, the check's own page
    // loads and the sample's dialog alike; a script given as the address ends the check too.
    void pageBoxesAreAnsweredAndReported()
    {
        const QByteArray timing = "[Timing]\nNavigationDeadline=5\n";
        CheckRun onLoad(settings({{QStringLiteral("GB319"), QStringLiteral("/automation/boxes.html")}}, timing),
                        {QStringLiteral("--lookup"), QStringLiteral("gb319"), QStringLiteral("--json")});
        CheckRun onLoadTable(settings({{QStringLiteral("GB319"), QStringLiteral("/automation/boxes.html")}}, timing),
                             {QStringLiteral("--lookup"), QStringLiteral("gb319")});
        CheckRun sample(settings({{QStringLiteral("GB319"), QStringLiteral("/automation/boxes.html")}}, timing),
                        {QStringLiteral("--lookup"), QStringLiteral("gb319"), QStringLiteral("--json"),
                         QStringLiteral("--sample"), QStringLiteral("297-12345675")});
        QByteArray script = settings() + timing;
        script.replace("GB319=" + m_replica->url(QStringLiteral("/APGQ/GB319")).toEncoded(), "GB319=javascript:alert(1)");
        CheckRun address(script, {QStringLiteral("--lookup"), QStringLiteral("gb319"), QStringLiteral("--json")});
        finishAll({&onLoad, &onLoadTable, &sample, &address});

        const auto boxesOf = [](const CheckRun &run) {
            QStringList out;
            const QJsonObject page = pageIn(lookupIn(run.json(), QStringLiteral("gb319")), QStringLiteral("GB319"));
            for (const QJsonValue &box : page.value(QStringLiteral("boxes")).toArray())
                out << box.toObject().value(QStringLiteral("kind")).toString() + QLatin1Char(' ')
                           + box.toObject().value(QStringLiteral("text")).toString();
            return out;
        };
        const QStringList onLoadBoxes{QStringLiteral("alert 系統維護中 load"), QStringLiteral("confirm 確定查詢？ load"),
                                      QStringLiteral("prompt 請輸入代碼 load")};
        QVERIFY2(onLoad.exitCode == 1, qPrintable(onLoad.describe())); // the page is no GB319: its items are missing
        QCOMPARE(pageIn(lookupIn(onLoad.json(), QStringLiteral("gb319")), QStringLiteral("GB319"))
                     .value(QStringLiteral("result")).toString(),
                 QStringLiteral("loaded"));
        QCOMPARE(boxesOf(onLoad), onLoadBoxes);
        QCOMPARE(onLoadTable.linesWith(QStringLiteral("(alert)")).size(), 1);
        QVERIFY2(onLoadTable.linesWith(QStringLiteral("(alert)")).constFirst().endsWith(
                     QStringLiteral("box answered at once (OK): 系統維護中 load")),
                 qPrintable(onLoadTable.describe()));
        QVERIFY(onLoadTable.linesWith(QStringLiteral("(prompt)")).constFirst().contains(QStringLiteral("(cancelled)")));

        // The check's load, then the sample dialog's own.
        QVERIFY2(sample.exitCode == 1, qPrintable(sample.describe()));
        QCOMPARE(boxesOf(sample), onLoadBoxes + onLoadBoxes);
        QVERIFY(!lookupIn(sample.json(), QStringLiteral("gb319")).value(QStringLiteral("sample")).isNull());

        QVERIFY2(address.exitCode == 1, qPrintable(address.describe()));
        QCOMPARE(boxesOf(address), QStringList{QStringLiteral("alert 1")});
    }

    // Pages that fail, never answer, have moved, or have no address.
    void pagesThatFailOrAreNotSet()
    {
        CheckRun notFound(settings({{QStringLiteral("GB301"), QStringLiteral("?fail=404")}}),
                          {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json")});
        CheckRun notFoundTable(settings({{QStringLiteral("GB301"), QStringLiteral("?fail=404")}}),
                               {QStringLiteral("--lookup"), QStringLiteral("status")});
        CheckRun hangs(settings({{QStringLiteral("GB319"), QStringLiteral("?hang=1")}}, "[Timing]\nNavigationDeadline=2\n"),
                       {QStringLiteral("--lookup"), QStringLiteral("gb319"), QStringLiteral("--json")});
        CheckRun moved(settings({{QStringLiteral("GB307"), QStringLiteral("/old/GB307?redirect=/APGQ/GB307")}}),
                       {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json")});
        CheckRun notSet(settings({{QStringLiteral("ManifestEntry"), kNotSet}}),
                        {QStringLiteral("--lookup"), QStringLiteral("manifest"), QStringLiteral("--lookup"),
                         QStringLiteral("TovrinVesReg")});
        CheckRun nothingSet(settings({{QStringLiteral("ManifestEntry"), kNotSet}, {QStringLiteral("VesselRegister"), kNotSet}}),
                            {QStringLiteral("--lookup"), QStringLiteral("manifest"), QStringLiteral("--lookup"),
                             QStringLiteral("TovrinVesReg")});
        // The largest deadline there is, in seconds: held at what a timer takes, no overflow.
        CheckRun hugeDeadline(settings({}, "[Timing]\nNavigationDeadline=2147483647\n"),
                              {QStringLiteral("--lookup"), QStringLiteral("gb319"), QStringLiteral("--json")});
        finishAll({&notFound, &notFoundTable, &hangs, &moved, &notSet, &nothingSet, &hugeDeadline});

        QVERIFY2(notFound.exitCode == 1, qPrintable(notFound.describe()));
        const QJsonObject status = lookupIn(notFound.json(), QStringLiteral("status"));
        const QJsonObject gb301 = pageIn(status, QStringLiteral("GB301"));
        QCOMPARE(gb301.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QCOMPARE(gb301.value(QStringLiteral("httpStatus")).toInt(), 404);
        QCOMPARE(gb301.value(QStringLiteral("http")).toString(), QStringLiteral("404"));
        QCOMPARE(gb301.value(QStringLiteral("error")).toString(), QStringLiteral("HTTP status 404"));
        for (const char *role : {"GB307", "GB309", "GB321"})
            QCOMPARE(pageIn(status, QLatin1String(role)).value(QStringLiteral("result")).toString(), QStringLiteral("loaded"));
        QVERIFY(notFound.json().value(QStringLiteral("problem")).toString().contains(QStringLiteral("HTTP status 404")));
        QVERIFY2(notFoundTable.exitCode == 1, qPrintable(notFoundTable.describe()));
        QVERIFY2(notFoundTable.lastLine().startsWith(QStringLiteral(
                     "FIRST PROBLEM: status · GB301 進口報單通關流程查詢: the page failed: HTTP status 404 (")),
                 qPrintable(notFoundTable.lastLine()));

        QVERIFY2(hangs.exitCode == 1, qPrintable(hangs.describe()));
        const QJsonObject gb319 = pageIn(lookupIn(hangs.json(), QStringLiteral("gb319")), QStringLiteral("GB319"));
        QCOMPARE(gb319.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QCOMPARE(gb319.value(QStringLiteral("error")).toString(), QStringLiteral("no answer within 2 s"));
        QVERIFY(gb319.value(QStringLiteral("httpStatus")).isNull());
        const int waited = gb319.value(QStringLiteral("loadMs")).toInt();
        QVERIFY2(waited >= 2000 && waited < 15000, qPrintable(QString::number(waited)));
        QCOMPARE(hangs.json().value(QStringLiteral("navigationDeadlineMs")).toInt(), 2000);

        QVERIFY2(hugeDeadline.exitCode == 0, qPrintable(hugeDeadline.describe()));
        QCOMPARE(hugeDeadline.json().value(QStringLiteral("navigationDeadlineMs")).toInt(), std::numeric_limits<int>::max());

        // A page that has moved: checked where it ended up, both addresses reported.
        QVERIFY2(moved.exitCode == 0, qPrintable(moved.describe()));
        const QJsonObject gb307 = pageIn(lookupIn(moved.json(), QStringLiteral("status")), QStringLiteral("GB307"));
        QCOMPARE(gb307.value(QStringLiteral("result")).toString(), QStringLiteral("loaded"));
        QCOMPARE(QUrl(gb307.value(QStringLiteral("address")).toString()).path(), QStringLiteral("/old/GB307"));
        QCOMPARE(gb307.value(QStringLiteral("finalAddress")).toString(), m_replica->url(QStringLiteral("/APGQ/GB307")).toString());

        // A page without an address changes no exit code, as long as some page was checked.
        QVERIFY2(notSet.exitCode == 0, qPrintable(notSet.describe()));
        QCOMPARE(notSet.linesWith(QStringLiteral("not set ([Pages] ManifestEntry in settings.ini)")).size(), 1);
        QCOMPARE(notSet.linesWith(QStringLiteral("not reached: its entry page ManifestEntry 艙單資料查詢 is not set")).size(), 1);
        QCOMPARE(notSet.lastLine(), QStringLiteral("OK: every checked item was found."));
        QVERIFY2(nothingSet.exitCode == 1, qPrintable(nothingSet.describe()));
        QCOMPARE(nothingSet.linesWith(QStringLiteral("not set ([Pages] VesselRegister in settings.ini)")).size(), 1);
        QCOMPARE(nothingSet.lastLine(), QStringLiteral("FIRST PROBLEM: nothing to check: no page of the chosen lookups has "
                                                       "an address ([Pages] in settings.ini)"));
    }

    // --sample runs the lookup's own steps up to its query, then looks for what the query shows.
    void samples()
    {
        const QStringList status{QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json"),
                                 QStringLiteral("--sample"), QStringLiteral("AA/14/001/00051")};
        const QStringList manifest{QStringLiteral("--lookup"), QStringLiteral("manifest"), QStringLiteral("--json"),
                                   QStringLiteral("--sample"), QStringLiteral("KHH2401,M0025")};
        CheckRun statusOk(settings(), status);
        CheckRun statusNoPager(settings({{QStringLiteral("GB301"), QStringLiteral("?remove=.k-pager-info")}}), status);
        CheckRun statusNoRows(settings({{QStringLiteral("GB301"), QStringLiteral("?remove=tbody[role=\"rowgroup\"]")}}), status);
        CheckRun manifestOk(settings(), manifest);
        CheckRun manifestNoDate(settings({{QStringLiteral("ManifestEntry"), QStringLiteral("?remove=importDate")}}), manifest);
        CheckRun vesselOk(settings(), {QStringLiteral("--lookup"), QStringLiteral("vessel"), QStringLiteral("--sample"),
                                       QStringLiteral("KHH2401")});
        CheckRun gb319Ok(settings(), {QStringLiteral("--lookup"), QStringLiteral("gb319"), QStringLiteral("--sample"),
                                      QStringLiteral("297-12345675,TPE12345678")});
        // Queries that find nothing: the page says so, no result is blamed on it.
        CheckRun statusNothing(settings(), {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json"),
                                            QStringLiteral("--sample"), QStringLiteral("AA/14/001/00000")});
        CheckRun manifestNothing(settings(), {QStringLiteral("--lookup"), QStringLiteral("manifest"), QStringLiteral("--json"),
                                              QStringLiteral("--sample"), QStringLiteral("KHH0000,M0000")});
        finishAll({&statusOk, &statusNoPager, &statusNoRows, &manifestOk, &manifestNoDate, &vesselOk, &gb319Ok,
                   &statusNothing, &manifestNothing});

        // Status: the grid of 51 rows on GB301; the other status pages' results are not looked at.
        QVERIFY2(statusOk.exitCode == 0, qPrintable(statusOk.describe()));
        QJsonObject lookup = lookupIn(statusOk.json(), QStringLiteral("status"));
        QCOMPARE(lookup.value(QStringLiteral("sample")).toObject().value(QStringLiteral("ran")).toBool(), true);
        QJsonObject gb301 = pageIn(lookup, QStringLiteral("GB301"));
        const QJsonObject pager = itemIn(gb301, kPager);
        QCOMPARE(pager.value(QStringLiteral("result")).toString(), QStringLiteral("found"));
        QCOMPARE(pager.value(QStringLiteral("text")).toString(), QStringLiteral("1 - 50 共 51 筆"));
        QCOMPARE(pager.value(QStringLiteral("count")).toInt(), 51);
        for (const QString &item : {kRows, QStringLiteral("#queryResult"), QStringLiteral("[title=\"下一頁\"]")})
            QCOMPARE(itemIn(gb301, item).value(QStringLiteral("result")).toString(), QStringLiteral("found"));
        QCOMPARE(itemIn(pageIn(lookup, QStringLiteral("GB307")), kPager).value(QStringLiteral("result")).toString(),
                 QStringLiteral("not checked"));

        QVERIFY2(statusNoPager.exitCode == 1, qPrintable(statusNoPager.describe()));
        gb301 = pageIn(lookupIn(statusNoPager.json(), QStringLiteral("status")), QStringLiteral("GB301"));
        QCOMPARE(itemIn(gb301, kPager).value(QStringLiteral("result")).toString(), QStringLiteral("missing"));
        QCOMPARE(itemIn(gb301, kRows).value(QStringLiteral("result")).toString(), QStringLiteral("not checked"));
        QCOMPARE(statusNoPager.json().value(QStringLiteral("problem")).toString(),
                 QStringLiteral("status · GB301 進口報單通關流程查詢: 筆數 %1 missing").arg(kPager));

        QVERIFY2(statusNoRows.exitCode == 1, qPrintable(statusNoRows.describe()));
        gb301 = pageIn(lookupIn(statusNoRows.json(), QStringLiteral("status")), QStringLiteral("GB301"));
        QCOMPARE(itemIn(gb301, kPager).value(QStringLiteral("result")).toString(), QStringLiteral("found"));
        QCOMPARE(itemIn(gb301, kRows).value(QStringLiteral("result")).toString(), QStringLiteral("missing"));
        QCOMPARE(statusNoRows.json().value(QStringLiteral("problem")).toString(),
                 QStringLiteral("status · GB301 進口報單通關流程查詢: 查詢結果明細 %1 missing (the pager counts 51 rows)").arg(kRows));

        // Manifest: the query page its entry link opens, with the container grid's pager and rows.
        QVERIFY2(manifestOk.exitCode == 0, qPrintable(manifestOk.describe()));
        QJsonObject query = pageIn(lookupIn(manifestOk.json(), QStringLiteral("manifest")), QStringLiteral("海運進口艙單資料查詢二"));
        const QJsonObject containers = itemIn(query, QStringLiteral("#container_grid_pager_right"));
        QCOMPARE(containers.value(QStringLiteral("text")).toString().simplified(), QStringLiteral("1 - 10 共 25 條"));
        QCOMPARE(containers.value(QStringLiteral("count")).toInt(), 25);
        QCOMPARE(itemIn(query, QStringLiteral("#container_grid tr[id=\"1\"]")).value(QStringLiteral("result")).toString(),
                 QStringLiteral("found"));
        // Everything but the page's word for an answer without results.
        const QString nothingFound = QStringLiteral("#queryResult1 \"查無資料\"");
        for (const QJsonValue &item : query.value(QStringLiteral("items")).toArray()) {
            const bool marker = item.toObject().value(QStringLiteral("item")).toString() == nothingFound;
            QCOMPARE(item.toObject().value(QStringLiteral("result")).toString(),
                     marker ? QStringLiteral("not checked") : QStringLiteral("found"));
        }

        QVERIFY2(manifestNoDate.exitCode == 1, qPrintable(manifestNoDate.describe()));
        query = pageIn(lookupIn(manifestNoDate.json(), QStringLiteral("manifest")), QStringLiteral("海運進口艙單資料查詢二"));
        QStringList missing;
        for (const QJsonValue &item : query.value(QStringLiteral("items")).toArray()) {
            if (item.toObject().value(QStringLiteral("result")).toString() == QLatin1String("missing"))
                missing << item.toObject().value(QStringLiteral("item")).toString();
        }
        QCOMPARE(missing, QStringList{QStringLiteral("#importDate")});
        QCOMPARE(manifestNoDate.json().value(QStringLiteral("problem")).toString(),
                 QStringLiteral("manifest · 海運進口艙單資料查詢二: 進口日期 #importDate missing"));

        // The pager counts 0: its rows are not looked for, and the sample checked no result.
        QVERIFY2(statusNothing.exitCode == 1, qPrintable(statusNothing.describe()));
        gb301 = pageIn(lookupIn(statusNothing.json(), QStringLiteral("status")), QStringLiteral("GB301"));
        QCOMPARE(itemIn(gb301, kPager).value(QStringLiteral("count")).toInt(), 0);
        QCOMPARE(itemIn(gb301, kRows).value(QStringLiteral("result")).toString(), QStringLiteral("not checked"));
        QCOMPARE(itemIn(gb301, kRows).value(QStringLiteral("note")).toString(), QStringLiteral("the pager counts no rows"));
        QCOMPARE(itemIn(gb301, QStringLiteral("#queryResult \"查無資料\"")).value(QStringLiteral("result")).toString(),
                 QStringLiteral("found"));
        QCOMPARE(statusNothing.json().value(QStringLiteral("problem")).toString(),
                 QStringLiteral("status · --sample AA/14/001/00000: the query found nothing (the page says 查無資料), so its "
                                "results were not checked; give a value with results"));
        // No result cells: none of them is called missing.
        QVERIFY2(manifestNothing.exitCode == 1, qPrintable(manifestNothing.describe()));
        query = pageIn(lookupIn(manifestNothing.json(), QStringLiteral("manifest")), QStringLiteral("海運進口艙單資料查詢二"));
        for (const QString &cell : {QStringLiteral("#importDate"), QStringLiteral("td[id=\"mawb\"]"),
                                    QStringLiteral("#container_grid_pager_right")}) {
            QCOMPARE(itemIn(query, cell).value(QStringLiteral("result")).toString(), QStringLiteral("not checked"));
            QCOMPARE(itemIn(query, cell).value(QStringLiteral("note")).toString(), QStringLiteral("the query found nothing"));
        }
        for (const QJsonValue &item : query.value(QStringLiteral("items")).toArray())
            QVERIFY(item.toObject().value(QStringLiteral("result")).toString() != QLatin1String("missing"));
        QVERIFY(manifestNothing.json().value(QStringLiteral("problem")).toString().contains(QStringLiteral("the query found nothing")));

        QVERIFY2(vesselOk.exitCode == 0, qPrintable(vesselOk.describe()));
        QVERIFY(vesselOk.linesWith(QStringLiteral("#transTypeCd")).constFirst().contains(QStringLiteral("found")));
        QVERIFY2(gb319Ok.exitCode == 0, qPrintable(gb319Ok.describe()));
        QVERIFY(gb319Ok.linesWith(QStringLiteral("the lookup's own steps ran its query")).size() == 1);
    }

    // --snapshots keeps what each page with a missing item or a failed load showed, and what the
    // page showed after a --sample query whose results fall short; pages that are fine keep nothing.
    void snapshotsOfWhatFellShort()
    {
        QTemporaryDir json;
        QTemporaryDir table;
        QTemporaryDir sample;
        const QByteArray drift = settings({{QStringLiteral("GB301"), QStringLiteral("?remove=GB301_SEARCH")},
                                           {QStringLiteral("GB309"), QStringLiteral("?fail=500")}});
        CheckRun byJson(drift, {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json"),
                                QStringLiteral("--snapshots"), json.filePath(QStringLiteral("kept"))});
        CheckRun byTable(drift, {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--snapshots"), table.path()});
        CheckRun bySample(settings({{QStringLiteral("ManifestEntry"), QStringLiteral("?remove=importDate")}}),
                          {QStringLiteral("--lookup"), QStringLiteral("manifest"), QStringLiteral("--json"),
                           QStringLiteral("--sample"), QStringLiteral("KHH2401,M0025"), QStringLiteral("--snapshots"), sample.path()});
        finishAll({&byJson, &byTable, &bySample});

        const auto file = [](const QString &folder, const char *name) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const auto recordOf = [&file](const QString &folder) { return QJsonDocument::fromJson(file(folder, "run.json")).object(); };

        QVERIFY2(byJson.exitCode == 1, qPrintable(byJson.describe()));
        QVERIFY2(byJson.err.isEmpty(), byJson.err.constData());
        const QString root = json.filePath(QStringLiteral("kept"));
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        const QJsonObject status = lookupIn(byJson.json(), QStringLiteral("status"));
        for (const char *role : {"GB307", "GB321"})
            QVERIFY(pageIn(status, QLatin1String(role)).value(QStringLiteral("snapshot")).isNull());

        const QString missing = pageIn(status, QStringLiteral("GB301")).value(QStringLiteral("snapshot")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^%1/[0-9]{8}T[0-9]{6}Z-status-[0-9]+(-[0-9]+)?$")
                                        .arg(QRegularExpression::escape(root)))
                     .match(missing)
                     .hasMatch(),
                 qPrintable(missing));
        QJsonObject record = recordOf(missing);
        QCOMPARE(record.value(QStringLiteral("page")).toString(), QStringLiteral("GB301 進口報單通關流程查詢"));
        QCOMPARE(record.value(QStringLiteral("failure")).toString(), QStringLiteral("missing: 查詢 #GB301_SEARCH"));
        QByteArray page = file(missing, "page.html");
        QVERIFY(page.contains("id=\"declNo\""));
        QVERIFY(!page.contains("id=\"GB301_SEARCH\""));
        QVERIFY(file(missing, "trace.txt").contains(" navigate "));

        const QString failed = pageIn(status, QStringLiteral("GB309")).value(QStringLiteral("snapshot")).toString();
        QVERIFY(failed.startsWith(root + QLatin1Char('/')) && failed != missing);
        record = recordOf(failed);
        QCOMPARE(record.value(QStringLiteral("failure")).toString(), QStringLiteral("the page did not load: HTTP status 500"));
        QCOMPARE(record.value(QStringLiteral("httpStatus")).toInt(), 500);
        QVERIFY(!file(failed, "page.html").isEmpty()); // what the server sent with its error

        QVERIFY2(byTable.exitCode == 1, qPrintable(byTable.describe()));
        const QStringList kept = byTable.linesWith(QStringLiteral("(snapshot)"));
        QCOMPARE(kept.size(), 2);
        QVERIFY2(kept.first().contains(QStringLiteral("GB301")) && kept.first().contains(table.path() + QLatin1Char('/')),
                 qPrintable(kept.first()));

        // The sample's query page, its import date gone.
        QVERIFY2(bySample.exitCode == 1, qPrintable(bySample.describe()));
        const QString queried = lookupIn(bySample.json(), QStringLiteral("manifest"))
                                    .value(QStringLiteral("sample")).toObject().value(QStringLiteral("snapshot")).toString();
        QVERIFY(queried.startsWith(sample.path() + QStringLiteral("/")));
        QCOMPARE(QDir(sample.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        record = recordOf(queried);
        QCOMPARE(record.value(QStringLiteral("failure")).toString(),
                 QStringLiteral("--sample KHH2401,M0025: missing: 進口日期 #importDate"));
        QCOMPARE(record.value(QStringLiteral("keys")).toObject().value(QStringLiteral("Manifest")).toString(), QStringLiteral("M0025"));
        page = file(queried, "page.html");
        QVERIFY(page.contains("EGLV140400025"));
        QVERIFY(!page.contains("id=\"importDate\""));
        QVERIFY(file(queried, "trace.txt").contains("doQuery1();"));
    }

    // The status grid's columns after a --sample query: where the time and the status are by the
    // names of their header cells, the designed cells where no header names them, and missing a
    // column whose names stand on two cells.
    void statusColumns_data()
    {
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("time");   // its result, then its text or note
        QTest::addColumn<QString>("status");
        QTest::newRow("the designed grid") << QString() << 0 << "found: cell 2: 處理時間" << "found: cell 3: 通關狀態";
        QTest::newRow("Kendo, an office column before the time")
            << "?grid=kendo&columns=seq,office,time,status,note" << 0 << "found: cell 3: 處理日期時間"
            << "found: cell 4: 通關狀態代號";
        QTest::newRow("no header cells") << "?headers=none" << 0 << "found: cell 2, as designed (no header cell names it)"
                                         << "found: cell 3, as designed (no header cell names it)";
        QTest::newRow("the time's name on two cells") << "?columns=seq,time,status,time" << 1
                                                      << "missing: its names stand on cells 2, 4" << "found: cell 3: 通關狀態";
    }
    void statusColumns()
    {
        QFETCH(QString, pageQuery);
        QFETCH(int, exitCode);
        QFETCH(QString, time);
        QFETCH(QString, status);
        CheckRun run(settings({{QStringLiteral("GB301"), pageQuery}}),
                     {QStringLiteral("--lookup"), QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("--sample"),
                      QStringLiteral("AA/14/001/00051")});
        QVERIFY(run.finish());
        QCOMPARE(run.exitCode, exitCode);
        const QJsonObject gb301 = pageIn(lookupIn(run.json(), QStringLiteral("status")), QStringLiteral("GB301"));
        const auto shown = [&](const QString &locator) {
            const QJsonObject item = itemIn(gb301, locator);
            const QString result = item.value(QStringLiteral("result")).toString();
            return result + QStringLiteral(": ")
                + (result == QLatin1String("found") ? item.value(QStringLiteral("text")).toString()
                                                    : item.value(QStringLiteral("note")).toString());
        };
        QCOMPARE(shown(QStringLiteral("#queryResult thead th proDateTime|處理日期時間|日期時間|處理時間|時間")), time);
        QCOMPARE(shown(QStringLiteral("#queryResult thead th procEventCodeStr|通關狀態代號|通關狀態|狀態|處理狀況")), status);
        // The other status pages' results are not looked at without their own query.
        QCOMPARE(itemIn(pageIn(lookupIn(run.json(), QStringLiteral("status")), QStringLiteral("GB321")),
                        QStringLiteral("#queryResult thead th proType|處理狀況"))
                     .value(QStringLiteral("result"))
                     .toString(),
                 QStringLiteral("not checked"));
    }

    // Usage errors: exit 2, a message on stderr, nothing on stdout, no page loaded.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown lookup") << QStringList{"--lookup", "ships"} << "unknown lookup 'ships'";
        QTest::newRow("lookup without a name") << QStringList{"--lookup"} << "--lookup";
        QTest::newRow("sample for company") << QStringList{"--lookup", "company", "--sample", "90000015"}
                                            << "--sample is refused for company";
        QTest::newRow("sample without a lookup") << QStringList{"--sample", "AA/14/001/00051"} << "exactly one --lookup";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        CheckRun run(settings(), arguments);
        QVERIFY(run.finish(30000));
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(CheckPagesEndToEnd)
#include "test_e2e_check_pages.moc"
