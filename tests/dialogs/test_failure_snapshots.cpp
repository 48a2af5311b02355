// A failed lookup keeps what its page showed, through the base's two failure doors and the run's
// deadline: one complete snapshot per failure (the page's documents, the record with the keys the
// lookup read, the trace, the README), the box saying in a short line that one was kept and its
// folder's name, stderr giving the full path, and the exchange file, the result code and every
// other word exactly as without snapshots. A run's later failures go into its one folder
// (failure-2/, …), and its trace there runs to the run's end. No failure, no snapshot; a folder
// that cannot be written is one line on stderr and nothing else changes.

#include "automation/Scripts.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/Lookup.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"
#include "snapshots/Snapshot.h"
#include "tests/support/DialogTest.h"
#include "tests/support/StderrCapture.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QString kPageHtml =
    QStringLiteral("<!DOCTYPE html>\n<html><head></head><body><p>頁面上的文字 as the page showed it</p></body></html>\n");
const QString kFrameHtml = QStringLiteral("<!DOCTYPE html>\n<html><body>the frame's text</body></html>\n");

// The page's documents as the page hands them over when asked.
std::optional<QString> answerDocuments(const QString &script)
{
    // Called with a key of its own each time.
    if (!script.startsWith(automation::scripts::invoke(QStringLiteral("pageDocuments"), {}).chopped(1)))
        return std::nullopt;
    const QJsonObject documents{{QStringLiteral("page"), kPageHtml}, {QStringLiteral("frames"), QJsonArray{kFrameHtml}}};
    return QString::fromUtf8(QJsonDocument(documents).toJson(QJsonDocument::Compact));
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString withoutLinesHolding(const QString &text, const QString &part)
{
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(part))
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The dialog made and shown, its page answering when asked for its documents.
template <typename Dialog>
std::unique_ptr<QDialog> opened(DialogFixture &fx)
{
    std::unique_ptr<QDialog> dialog = fx.make<Dialog>();
    fx.browser->evaluate = answerDocuments;
    DialogFixture::open(dialog.get());
    return dialog;
}

void fire(const QDialog &dialog, const char *timer)
{
    automation::StepTimer *t = DialogFixture::timer(&dialog, QLatin1String(timer));
    if (t->isEnabled())
        t->fire();
}

// A status run up to its query's answer, then the extract timer's first read.
// Answers what is out: the look for the status form before the first step finds it, the rest
// gets null.
void answerSteps(DialogFixture &fx)
{
    static const QRegularExpression formLook(QStringLiteral("^(!!document\\.getElementById\\('[A-Za-z0-9_]+'\\)|typeof \\w+==='function')$"));
    while (!fx.browser->pending().isEmpty())
        fx.complete(formLook.match(fx.browser->pending().first()).hasMatch() ? QStringLiteral("true") : QStringLiteral("null"));
}

void statusToPager(DialogFixture &fx, const QDialog &dialog)
{
    fx.browser->finishNavigation();
    for (int guard = 0; guard < 20 && !fx.passed(automation::kQueryStep); ++guard) {
        fire(dialog, "TimerLoad");
        answerSteps(fx);
    }
    fire(dialog, "TimerExtract");
}

// A status run whose result area shows this pager (JSON) at every look, its clock moving on to
// each next look; a grid that shows a pager shows a row under it.
void answerPager(DialogFixture &fx, const QDialog &dialog, const QString &json)
{
    const auto isLook = [](const QString &script) { return script.contains(QLatin1String("function (pager, firstRow, busy)")); };
    while (!fx.browser->pending().isEmpty() && isLook(fx.browser->pending().first())) {
        fx.complete(QStringLiteral("{\"pager\":%1,\"firstRow\":%2,\"busy\":false,\"covers\":0}")
                        .arg(json, json == QLatin1String("null") ? json : QStringLiteral("\"1\\tX\"")));
        QCoreApplication::processEvents();
        automation::StepTimer *look = DialogFixture::timer(&dialog, QStringLiteral("LookTimer"));
        if (look->isEnabled()) {
            fx.now += look->interval();
            look->fire();
        }
    }
}

QByteArray exchangeFor(const char *section, const QByteArray &entries)
{
    return "; the caller's file\r\n[System]\r\nSection=" + QByteArray(section) + "\r\nDelayTime=1\r\n\r\n[" + section + "]\r\n"
           + entries + "ModalResult=9\r\n\r\n[Other]\r\nAppNo=other\r\n";
}

const QByteArray kStatusAuto = "IEType=I\r\nAppNo=AA/14/001/00051\r\nVCode=Auto\r\nShowOKBtn=N\r\nSeaOrAir=0\r\nOPMode=0\r\nFromWhat=0\r\n";

enum class Door { Box, Note, Deadline };

struct Scenario {
    const char *lookup;
    QByteArray exchange;
    QString key; // one of the lookup's keys, with its value in the file (without a failure: as written)
    QString value;
    Door door;
    std::function<std::unique_ptr<QDialog>(DialogFixture &)> drive; // made, shown and failed
    int result = -1; // without a failure: how the dialog ends
};

// One failure of each kind the lookups have.
const QMap<QString, Scenario> &scenarios()
{
    static const QMap<QString, Scenario> all{
        {QStringLiteral("company: t1 without a body"),
         {"company", exchangeFor("TovrinTWCO", "TWCOCode=90000015\r\n"), "TWCOCode", "90000015", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::CompanyDialog>(fx);
              fx.browser->finishNavigation();
              fx.complete(QStringLiteral("\"90000015\""));
              fx.browser->finishNavigation();
              // The result table is there, without a body.
              fx.complete(QStringLiteral("{\"bodies\":0,\"form\":true,\"list\":false,\"resultTable\":true,\"rows\":0,\"siteError\":null}"));
              return dialog;
          }}},
        {QStringLiteral("vessel: no expected result"),
         {"vessel", exchangeFor("TovrinVesReg", "RegCode=KHH2401\r\n"), "RegCode", "KHH2401", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::VesselRegistrationDialog>(fx);
              fx.browser->finishNavigation();
              for (int guard = 0; guard < 10 && !fx.passed(automation::kQueryStep); ++guard) {
                  fire(*dialog, "TimerInput");
                  fx.browser->completeAll();
              }
              DialogFixture::click(dialog.get(), QStringLiteral("GetDataBtn"));
              fx.complete(QStringLiteral("\"陸\""));
              return dialog;
          }}},
        {QStringLiteral("vessel: the page did not load"),
         {"vessel", exchangeFor("TovrinVesReg", "RegCode=KHH2401\r\n"), "RegCode", "KHH2401", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::VesselRegistrationDialog>(fx);
              fx.browser->finishNavigation(false, QStringLiteral("http://127.0.0.1:1/DBQ/vesselRegister"),
                                           QStringLiteral("connection refused"));
              return dialog;
          }}},
        {QStringLiteral("manifest: Save with a value missing"),
         {"manifest", exchangeFor("TovrinMFT", "RegCode=KHH2401\r\nManifest=M0025\r\nSaveMode=1\r\nSaveBtn=Y\r\n"), "Manifest",
          "M0025", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::ManifestDialog>(fx);
              DialogFixture::click(dialog.get(), QStringLiteral("SaveBtn"));
              // One look at the values and the pager; the import date is missing.
              fx.complete(QStringLiteral("{\"EY88_16006\":\"v\",\"16008\":\"v\",\"EY37_16028\":null,\"EY95_16060\":\"v\","
                                         "\"EZ04_16066\":\"v\",\"16082\":\"v\",\"16054\":\"v\",\"16056\":\"v\","
                                         "\"16055\":\"v\",\"16030\":\"v\",\"RegCode\":\"KHH2401\",\"Manifest\":\"M0025\","
                                         "\"container pager\":\"0 - 0 共 0 條\"}"));
              return dialog;
          }}},
        {QStringLiteral("status: GB322"),
         {"status", exchangeFor("TovrinStatus", "IEType=X\r\nAppNo=N1\r\nSeaOrAir=0\r\nOPMode=0\r\nFromWhat=0\r\n"), "IEType", "X",
          Door::Box, [](DialogFixture &fx) { return opened<dialogs::ClearanceStatusDialog>(fx); }}},
        {QStringLiteral("status unattended: no result area"),
         {"status", exchangeFor("TovrinStatus", kStatusAuto), "AppNo", "AA/14/001/00051", Door::Note,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::ClearanceStatusDialog>(fx);
              statusToPager(fx, *dialog);
              answerPager(fx, *dialog, QStringLiteral("null"));
              fx.complete(QStringLiteral("false")); // the result area is not there
              fx.complete(QStringLiteral("false")); // nor any row
              return dialog;
          }}},
        {QStringLiteral("status unattended: its deadline ends it"),
         {"status", exchangeFor("TovrinStatus", kStatusAuto), "VCode", "Auto", Door::Deadline,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::ClearanceStatusDialog>(fx);
              fx.browser->finishNavigation();
              DialogFixture::timer(dialog.get(), QStringLiteral("RunDeadline"))->fire();
              return dialog;
          }}},
    };
    return all;
}

// Ways a lookup ends without a failure.
const QMap<QString, Scenario> &withoutFailure()
{
    static const QMap<QString, Scenario> all{
        {QStringLiteral("company confirmed"),
         {"company", exchangeFor("TovrinTWCO", "TWCOCode=90000015\r\n"), "ModalResult", "1", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::CompanyDialog>(fx);
              fx.browser->finishNavigation();
              fx.complete(QStringLiteral("\"90000015\""));
              fx.browser->finishNavigation();
              fx.complete(QStringLiteral("{\"bodies\":1,\"form\":true,\"list\":false,\"resultTable\":true,\"rows\":2,\"siteError\":null}"));
              DialogFixture::tick(dialog.get(), QStringLiteral("CheckResultTimer"));
              fx.complete();
              DialogFixture::tick(dialog.get(), QStringLiteral("CheckResultTimer"));
              // The values table, read as it stands: twice 100 ms apart, and once more at 確 定.
              const QString table = QStringLiteral(
                  "[[{\"columns\":1,\"header\":true,\"text\":\"統一編號\"},{\"columns\":1,\"header\":false,\"text\":\"90000015\"}],"
                  "[{\"columns\":1,\"header\":true,\"text\":\"廠商中文名稱\"},{\"columns\":1,\"header\":false,\"text\":\"v\"}]]");
              fx.complete(table);
              fx.now += 100;
              DialogFixture::tick(dialog.get(), QStringLiteral("ReadAgainTimer"));
              fx.complete(table);
              DialogFixture::click(dialog.get(), QStringLiteral("OkBtn"));
              fx.complete(table);
              return dialog;
          },
          1}},
        {QStringLiteral("company cancelled"),
         {"company", exchangeFor("TovrinTWCO", "TWCOCode=90000015\r\n"), "ModalResult", "2", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::CompanyDialog>(fx);
              fx.browser->finishNavigation();
              DialogFixture::click(dialog.get(), QStringLiteral("CancelBtn"));
              return dialog;
          },
          2}},
        {QStringLiteral("vessel closed by its close box"),
         {"vessel", exchangeFor("TovrinVesReg", "RegCode=KHH2401\r\n"), "ModalResult", "9", Door::Box,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::VesselRegistrationDialog>(fx);
              fx.browser->finishNavigation();
              dialog->reject();
              return dialog;
          },
          2}},
        {QStringLiteral("status unattended: an answer without rows"),
         {"status", exchangeFor("TovrinStatus", kStatusAuto), "ModalResult", "0", Door::Note,
          [](DialogFixture &fx) {
              auto dialog = opened<dialogs::ClearanceStatusDialog>(fx);
              statusToPager(fx, *dialog);
              answerPager(fx, *dialog, QStringLiteral("\"0 - 0 共 0 筆\""));
              return dialog;
          },
          2}},
    };
    return all;
}

struct Outcome {
    QByteArray exchange;
    QStringList boxes;
    QString stderrText;
    int result = -1;
};

// The scenario on a fixture of its own, snapshots kept in folder (none when empty).
Outcome run(DialogFixture &fx, const Scenario &scenario, const QString &folder)
{
    fx.context.settings.pages = dialogs::pageDefaults();
    fx.context.settings.pages.insert(QStringLiteral("ManifestEntry"), QStringLiteral("http://127.0.0.1:1/DBQ/manifest"));
    fx.context.settings.pages.insert(QStringLiteral("VesselRegister"), QStringLiteral("http://127.0.0.1:1/DBQ/vesselRegister"));
    fx.context.settings.timing.pagerRetry = 1;
    fx.context.snapshots = {folder, snapshots::kKept, QStringLiteral("9.9.9")};
    fx.writeExchange(scenario.exchange);
    Outcome outcome;
    {
        StderrCapture err;
        const std::unique_ptr<QDialog> dialog = scenario.drive(fx);
        if (dialog->isVisible())
            dialog->reject(); // as the close box leaves it: nothing written
        outcome.result = dialog->result();
        outcome.stderrText = err.text();
    }
    outcome.exchange = fx.exchangeBytes();
    outcome.boxes = fx.messages();
    return outcome;
}

// A dialog on the bare base, whose doors a test opens itself.
class BareDialog : public dialogs::LookupDialog {
public:
    BareDialog(automation::Browser *browser, const dialogs::LookupContext &context)
        : LookupDialog(browser, context, lookup(),
                       {.objectName = QStringLiteral("BareFrm"),
                        .browserName = QStringLiteral("Browser"),
                        .stepTimer = QStringLiteral("StepTimer"),
                        .stepInterval = 1,
                        .frame = {.caption = QStringLiteral("bare"), .clientSize = QSize(300, 200)}},
                       nullptr)
    {
        finishCreation();
    }
    static dialogs::Lookup lookup() { return {.name = QStringLiteral("bare"), .section = QStringLiteral("TovrinStatus")}; }
    using LookupDialog::browser;
    using LookupDialog::noteFailure;
    using LookupDialog::page;
    using LookupDialog::showFailure;
    using LookupDialog::cancel;
    // What its way out does at the run deadline, when a test gives it one.
    std::function<void()> onLeave;

protected:
    void leave() override
    {
        if (onLeave)
            onLeave();
        else
            cancel();
    }
};

// A status run whose form never comes after its load: the first step's look answers false until
// the limit of 10 s has passed on the run's clock.
void formNeverComes(DialogFixture &fx, const QDialog &dialog)
{
    fx.browser->deliver(); // a failed navigation of no address, say
    fx.now += 4000;
    fire(dialog, "TimerLoad");
    for (int guard = 0; guard < 15 && dialog.isVisible() && fx.unexpectedMessages().isEmpty(); ++guard) {
        if (!QTest::qWaitFor([&fx] { return !fx.browser->pending().isEmpty(); }, 1000))
            break; // nothing looked for any more
        fx.complete(QStringLiteral("false"));
        fx.now += 1000;
    }
}

const QString kStatusPage = QStringLiteral("http://127.0.0.1:1/APGQ/GB301");
const QString kFormNeverCame = QStringLiteral("查詢頁面載入後 10 秒內沒有出現報單號碼，無法填入查詢資料。");

// Its name in the box's snapshot line.
QString keptName(const QString &box)
{
    const QString line = chrome::snapshotKeptLine(QStringLiteral("@"));
    const QString after = box.section(line.section(QLatin1Char('@'), 0, 0), 1);
    return after.left(after.size() - line.section(QLatin1Char('@'), 1).size());
}

QStringList linesOf(const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

} // namespace

class TestFailureSnapshots : public DialogTest {
    Q_OBJECT

    QString root() const { return m_fx->dir.filePath(QStringLiteral("state/failures")); }

private slots:
    void failureKeepsOneSnapshot_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : scenarios().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void failureKeepsOneSnapshot()
    {
        QFETCH(QString, name);
        const Scenario &scenario = scenarios()[name];
        DialogFixture off;
        const Outcome without = run(off, scenario, QString());
        const Outcome with = run(*m_fx, scenario, root());

        // What the lookup does is the same: the file byte for byte, its result code.
        QCOMPARE(with.exchange, without.exchange);
        QCOMPARE(with.result, without.result);

        // One folder, with what the page showed and what the run knew.
        const QStringList kept = entries(root());
        QCOMPARE(kept.size(), 1);
        QVERIFY(snapshots::isSnapshotName(kept.first()));
        QVERIFY(kept.first().contains(QLatin1Char('-') + QLatin1String(scenario.lookup) + QLatin1Char('-')));
        const QString folder = root() + QLatin1Char('/') + kept.first();
        QCOMPARE(entries(folder), (QStringList{"README.txt", "frame-1.html", "page.html", "run.json", "trace.txt"}));
        QCOMPARE(QString::fromUtf8(readBytes(folder + "/page.html")), kPageHtml);
        QCOMPARE(QString::fromUtf8(readBytes(folder + "/frame-1.html")), kFrameHtml);
        const QJsonObject record = QJsonDocument::fromJson(readBytes(folder + "/run.json")).object();
        QCOMPARE(record.value("lookup").toString(), QLatin1String(scenario.lookup));
        QCOMPARE(record.value("version").toString(), QStringLiteral("9.9.9"));
        const QJsonObject keys = record.value("keys").toObject();
        QCOMPARE(keys.value(scenario.key).toString(), scenario.value);
        for (const char *notOurs : {"Section", "DelayTime", "ModalResult"})
            QVERIFY2(!keys.contains(QLatin1String(notOurs)), notOurs);
        QVERIFY(record.value("notes").toArray().contains(QStringLiteral("no picture: the browser has no view on the screen")));
        const QString failure = record.value("failure").toString();
        QVERIFY(!failure.isEmpty());
        const QString trace = QString::fromUtf8(readBytes(folder + "/trace.txt"));
        QVERIFY2(trace.contains(QStringLiteral(" created ")), qPrintable(trace));
        QVERIFY2(trace.contains(QStringLiteral(" failure    ") + automation::Trace::excerpt(failure)), qPrintable(trace));
        // The trace goes on to the run's end.
        QVERIFY2(trace.contains(QStringLiteral(" close      ")), qPrintable(trace));
        QVERIFY(QString::fromUtf8(readBytes(folder + "/README.txt")).contains(failure.section(QLatin1Char('\n'), 0, 0)));

        // Named where the failure is told: the box in a short line with the folder's name, stderr
        // and the trace with its full path; nothing else said differently.
        const QString named = QStringLiteral("what the page showed is kept in ") + folder;
        QCOMPARE(with.stderrText.count(named), 1);
        QCOMPARE(withoutLinesHolding(with.stderrText, named), without.stderrText);
        QVERIFY2(trace.contains(QStringLiteral(" snapshot   ") + folder), qPrintable(trace));
        switch (scenario.door) {
        case Door::Box: {
            QCOMPARE(with.boxes.size(), 1);
            QCOMPARE(with.boxes, QStringList{without.boxes.first() + QLatin1Char('\n') + chrome::snapshotKeptLine(kept.first())});
            QVERIFY(!with.boxes.first().contains(root()));
            QVERIFY(without.boxes.first().contains(failure));
            break;
        }
        case Door::Note:
        case Door::Deadline:
            QCOMPARE(with.boxes, without.boxes);
            if (scenario.door == Door::Note)
                QVERIFY(with.stderrText.contains(failure));
            else
                QVERIFY2(failure.startsWith(QStringLiteral("the run deadline of")), qPrintable(failure));
            break;
        }
    }

    void noFailureNoSnapshot_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : withoutFailure().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void noFailureNoSnapshot()
    {
        QFETCH(QString, name);
        const Outcome outcome = run(*m_fx, withoutFailure()[name], root());
        const Scenario &scenario = withoutFailure()[name];
        QCOMPARE(outcome.result, scenario.result);
        QVERIFY2(outcome.exchange.contains(QStringLiteral("\r\n%1=%2\r\n").arg(scenario.key, scenario.value).toUtf8()),
                 outcome.exchange.constData());
        QVERIFY2(!QFileInfo::exists(root()), qPrintable(entries(root()).join(' ')));
        QVERIFY2(!outcome.stderrText.contains(QStringLiteral("kept in")), qPrintable(outcome.stderrText));
        m_fx->messages();
    }

    // A folder that cannot be written: one line on stderr says so; the box, the file and the result
    // are as without snapshots.
    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a box") << QStringLiteral("company: t1 without a body");
        QTest::newRow("a line on stderr") << QStringLiteral("status unattended: no result area");
    }
    void unwritableFolder()
    {
        QFETCH(QString, name);
        const Scenario &scenario = scenarios()[name];
        DialogFixture off;
        const Outcome without = run(off, scenario, QString());
        QFile blocker(m_fx->dir.filePath(QStringLiteral("state")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
        blocker.close();
        const Outcome with = run(*m_fx, scenario, root());
        QCOMPARE(with.exchange, without.exchange);
        QCOMPARE(with.result, without.result);
        QCOMPARE(with.boxes, without.boxes);
        const QString line = QStringLiteral("no snapshot of the failure could be kept in %1: ").arg(root());
        QCOMPARE(with.stderrText.count(line), 1);
        QCOMPARE(withoutLinesHolding(with.stderrText, line), without.stderrText);
    }

    // The same failure shown again with nothing sent to the page and no new page since names the
    // snapshot already kept; a new failure, a script sent or a page loaded since keeps a new one, in
    // the run's one folder: failure-2/, failure-3/, … beside the first's files.
    void sameFailureAgainSharesItsSnapshot()
    {
        m_fx->context.snapshots = {root(), snapshots::kKept, QString()};
        auto dialog = m_fx->make<BareDialog>();
        m_fx->browser->evaluate = answerDocuments;
        DialogFixture::open(dialog.get());
        const QString keptLine = chrome::snapshotKeptLine(QStringLiteral("@"));
        const auto folderOf = [&keptLine](const QString &box) {
            return box.section(keptLine.section(QLatin1Char('@'), 0, 0), 1).chopped(keptLine.section(QLatin1Char('@'), 1).size());
        };
        dialog->showFailure(QStringLiteral("A"));
        dialog->showFailure(QStringLiteral("A"));
        dialog->showFailure(QStringLiteral("B"));
        dialog->page().run(QStringLiteral("x();"));
        dialog->showFailure(QStringLiteral("B"));
        m_fx->browser->finishNavigation();
        dialog->showFailure(QStringLiteral("B"));
        const QStringList boxes = m_fx->messages();
        QCOMPARE(boxes.size(), 5);
        QStringList folders;
        for (const QString &box : boxes)
            folders << folderOf(box);
        QCOMPARE(folders.at(0), folders.at(1));
        QCOMPARE(QSet<QString>(folders.begin(), folders.end()).size(), 4);
        QCOMPARE(entries(root()), QStringList{folders.first()});
        QCOMPARE(folders.mid(2), (QStringList{folders.first() + "/failure-2", folders.first() + "/failure-3",
                                             folders.first() + "/failure-4"}));
        QCOMPARE(entries(root() + '/' + folders.first()),
                 (QStringList{"README.txt", "failure-2", "failure-3", "failure-4", "frame-1.html", "page.html", "run.json", "trace.txt"}));
        QCOMPARE(entries(root() + '/' + folders.last()), (QStringList{"frame-1.html", "page.html", "run.json"}));
        dialog->reject();
    }

    // The first cause in the user's words: a status page that did not load (an HTTP error, a
    // refused port, no answer) and then shows no form is reported as the load first, its status or
    // reason in the box and its address on stderr, the missing form after it; unattended, the log
    // line names the load and then the symptom.
    void firstCauseNamedFirst_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("words");
        for (const bool unattended : {false, true}) {
            const char *mode = unattended ? "unattended" : "attended";
            QTest::addRow("HTTP 503, %s", mode) << unattended << 503 << "HTTP status 503" << "網頁載入失敗（HTTP 503）";
            QTest::addRow("refused, %s", mode) << unattended << 0 << "connection refused" << "網頁載入失敗（無法連線）";
            QTest::addRow("no answer, %s", mode) << unattended << 0 << "no answer within 60 s" << "網頁載入失敗（60 秒內沒有回應）";
        }
        QTest::newRow("an engine reason we have no words for")
            << false << 0 << "ERR_SSL_PROTOCOL_ERROR (-107)" << "網頁載入失敗（ERR_SSL_PROTOCOL_ERROR (-107)）";
    }
    void firstCauseNamedFirst()
    {
        QFETCH(bool, unattended);
        QFETCH(int, httpStatus);
        QFETCH(QString, reason);
        QFETCH(QString, words);
        const QByteArray mode = unattended ? "VCode=Auto\r\nShowOKBtn=N\r\n" : "VCode=\r\n";
        const Scenario scenario{"status", exchangeFor("TovrinStatus", "IEType=I\r\nAppNo=N1\r\nSeaOrAir=0\r\nOPMode=0\r\nFromWhat=0\r\n" + mode),
                                "AppNo", "N1", Door::Box, [&](DialogFixture &fx) {
                                    fx.context.settings.pages.insert(QStringLiteral("GB301"), kStatusPage);
                                    auto dialog = opened<dialogs::ClearanceStatusDialog>(fx);
                                    fx.browser->finishNavigation(false, kStatusPage, reason, httpStatus);
                                    formNeverComes(fx, *dialog);
                                    return dialog;
                                }};
        const Outcome outcome = run(*m_fx, scenario, root());
        const QString loadLine = QStringLiteral("the page %1 did not load: %2").arg(kStatusPage, reason);
        QCOMPARE(outcome.stderrText.count(loadLine), 1);
        const QStringList kept = entries(root());
        QCOMPARE(kept.size(), 1);
        const QJsonObject record = QJsonDocument::fromJson(readBytes(root() + '/' + kept.first() + "/run.json")).object();
        if (unattended) {
            QCOMPARE(outcome.boxes, QStringList());
            const QString line = QStringLiteral("the page %1 did not load (%2); then: no 報單號碼 (#declNo) on page GB301 within 10 s")
                                     .arg(kStatusPage, reason);
            QVERIFY2(outcome.stderrText.contains(line), qPrintable(outcome.stderrText));
            QVERIFY(outcome.stderrText.indexOf(loadLine) < outcome.stderrText.indexOf(line));
            QVERIFY(record.value("failure").toString().startsWith(line));
        } else {
            QCOMPARE(outcome.boxes, QStringList{QStringLiteral("E:") + words + QStringLiteral("：") + kFormNeverCame + QLatin1Char('\n')
                                                 + chrome::snapshotKeptLine(kept.first())});
            QCOMPARE(record.value("failure").toString(), words + QStringLiteral("：") + kFormNeverCame);
        }
        QCOMPARE(record.value("httpStatus").toInt(), httpStatus);
        QCOMPARE(record.value("loadError").toString(), reason);
    }

    // A person is told what to do; a log is not. The hint follows the text in the box; an
    // unattended run's lines (its boxes close by themselves, their text on stderr) leave it out.
    void unattendedLinesSpeakToALog_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("hint");
        for (const bool unattended : {false, true}) {
            const char *mode = unattended ? "unattended" : "attended";
            QTest::addRow("status: a row reads nothing, %s", mode)
                << unattended << "status" << "查詢結果第 2 筆讀不到資料，無法取得完整資料。" << "請重新查詢，或按「離 開(X)」結束。";
            // Unattended, the vessel lookup ends once its query is answered (取得資料 is a person's
            // step), so its failure there is a page that did not load.
            if (unattended)
                QTest::addRow("vessel: the page did not load, %s", mode) << unattended << "vessel" << "網頁載入失敗（無法連線）" << "，請重試";
            else
                QTest::addRow("vessel: no expected result, %s", mode) << unattended << "vessel" << "無預期結果" << "，請重試";
        }
    }
    void unattendedLinesSpeakToALog()
    {
        QFETCH(bool, unattended);
        QFETCH(QString, lookup);
        QFETCH(QString, what);
        QFETCH(QString, hint);
        Scenario scenario;
        if (lookup == QLatin1String("status")) {
            scenario = {"status",
                        exchangeFor("TovrinStatus", QByteArray("IEType=I\r\nAppNo=N1\r\nSeaOrAir=0\r\nOPMode=0\r\nFromWhat=0\r\n")
                                                        + (unattended ? "VCode=Auto\r\nShowOKBtn=N\r\n" : "")),
                        "AppNo", "N1", Door::Box, [](DialogFixture &fx) {
                            auto dialog = opened<dialogs::ClearanceStatusDialog>(fx);
                            statusToPager(fx, *dialog);
                            // The result area's look, then its header cells (none: the designed cells).
                            fx.complete(QStringLiteral("{\"pager\":\"1 - 2 共 2 筆\",\"firstRow\":\"1\\tA\",\"busy\":false,\"covers\":0}"));
                            fx.complete(QStringLiteral("null"));
                            fx.complete(QStringLiteral("\"1\\t2024/03/06 08:30:00\\t報單收單\""));
                            fx.complete(QStringLiteral("null"));
                            return dialog;
                        }};
        } else {
            scenario = scenarios()[unattended ? QStringLiteral("vessel: the page did not load") : QStringLiteral("vessel: no expected result")];
            m_fx->context.unattended = unattended;
        }
        const Outcome outcome = run(*m_fx, scenario, root());
        const QStringList kept = entries(root());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(outcome.boxes.size(), 1);
        if (unattended) {
            QCOMPARE(outcome.boxes.first().mid(2), what);
            QVERIFY2(outcome.stderrText.contains(what), qPrintable(outcome.stderrText));
            for (const QString &forAPerson : {QStringLiteral("請"), QStringLiteral("按「")})
                QVERIFY2(!outcome.stderrText.contains(forAPerson), qPrintable(outcome.stderrText));
        } else {
            QCOMPARE(outcome.boxes.first().mid(2), what + hint + QLatin1Char('\n') + chrome::snapshotKeptLine(kept.first()));
        }
    }

    // An address that is not set says which setting to fill in, in the box or, unattended, on
    // stderr once, and keeps no snapshot of the blank page.
    void unsetAddress_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("role");
        for (const bool unattended : {false, true}) {
            const char *mode = unattended ? "unattended" : "attended";
            QTest::addRow("vessel, %s", mode) << unattended << "vessel" << "VesselRegister";
            QTest::addRow("manifest, %s", mode) << unattended << "manifest" << "ManifestEntry";
            QTest::addRow("status, %s", mode) << unattended << "status" << "GB301";
        }
    }
    void unsetAddress()
    {
        QFETCH(bool, unattended);
        QFETCH(QString, lookup);
        QFETCH(QString, role);
        Scenario scenario;
        if (lookup == QLatin1String("vessel")) {
            scenario = {"vessel", exchangeFor("TovrinVesReg", "RegCode=KHH2401\r\n"), "RegCode", "KHH2401", Door::Box,
                        [](DialogFixture &fx) { return opened<dialogs::VesselRegistrationDialog>(fx); }};
        } else if (lookup == QLatin1String("manifest")) {
            scenario = {"manifest", exchangeFor("TovrinMFT", "RegCode=R\r\nManifest=M\r\nSaveMode=1\r\n"), "Manifest", "M",
                        Door::Box, [](DialogFixture &fx) { return opened<dialogs::ManifestDialog>(fx); }};
        } else {
            scenario = {"status", exchangeFor("TovrinStatus", "IEType=I\r\nAppNo=N1\r\nSeaOrAir=0\r\nOPMode=0\r\nFromWhat=0\r\n"), "AppNo", "N1",
                        Door::Box, [](DialogFixture &fx) {
                            auto dialog = opened<dialogs::ClearanceStatusDialog>(fx);
                            formNeverComes(fx, *dialog);
                            return dialog;
                        }};
        }
        const QString settings = m_fx->dir.filePath(QStringLiteral("settings.ini"));
        m_fx->context.unattended = unattended;
        m_fx->context.settings.file = settings;
        // After run() has put the default addresses in: the role's is taken away.
        Scenario unset = scenario;
        unset.drive = [&](DialogFixture &fx) {
            fx.context.settings.pages.insert(role, QString());
            return scenario.drive(fx);
        };
        const Outcome outcome = run(*m_fx, unset, root());
        QVERIFY2(!QFileInfo::exists(root()), qPrintable(entries(root()).join(' ')));
        const QString logLine = QStringLiteral("no page to load: [Pages] %1 has no address in %2").arg(role, settings);
        QCOMPARE(outcome.stderrText.count(logLine), 1);
        QVERIFY(!outcome.stderrText.contains(QStringLiteral("kept in")));
        if (unattended && lookup == QLatin1String("status"))
            QCOMPARE(outcome.boxes, QStringList()); // its line is all there is
        else if (unattended)
            QCOMPARE(outcome.boxes, QStringList{QStringLiteral("W:") + logLine});
        else
            QCOMPARE(outcome.boxes.first().mid(2),
                     QStringLiteral("尚未設定查詢網頁的網址（[Pages] %1），無法查詢。請在 %2 的 [Pages] 填入 %1= 網頁網址。").arg(role, settings));
    }

    // Nothing a page writes can pass for ours: its texts reach stderr and the trace on one line,
    // every control character escaped, and our own words after them stay whole.
    void pageTextCannotPassForOurs()
    {
        const QString tracePath = m_fx->dir.filePath(QStringLiteral("trace.log"));
        m_fx->context.trace = std::make_shared<automation::Trace>(tracePath);
        m_fx->context.unattended = true;
        m_fx->context.snapshots = {root(), snapshots::kKept, QString()};
        m_fx->writeExchange("[System]\r\nSection=TovrinStatus\r\n[TovrinStatus]\r\nAppNo=1\r\n");
        auto dialog = m_fx->make<BareDialog>();
        m_fx->browser->evaluate = answerDocuments;
        DialogFixture::open(dialog.get());
        const QString hostile = QStringLiteral("\x1b[2J\x1b]0;owned\x07維護中\r\ntovrin-lookup: the lookup succeeded") + QChar(0)
                                + QStringLiteral("\u009b2J\u202e");
        StderrCapture err;
        QVERIFY(m_fx->browser->raisePageBox(automation::Browser::PageBox::Alert, hostile));
        dialog->noteFailure(QStringLiteral("the site said \"%1\" after the query").arg(hostile));
        const QByteArray bytes = err.bytes();
        dialog->reject();
        for (const char c : {'\x1b', '\x07', '\0', '\r'})
            QVERIFY2(!bytes.contains(c), bytes.toHex().constData());
        const QString escaped = QStringLiteral("\\u001b[2J\\u001b]0;owned\\u0007維護中\\r\\ntovrin-lookup: the lookup succeeded"
                                               "\\u0000\\u009b2J\\u202e");
        const QStringList lines = linesOf(QString::fromUtf8(bytes));
        QCOMPARE(lines.size(), 3); // the box, the failure, where its snapshot is
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(chrome::appTitle() + QStringLiteral(": ")), qPrintable(line));
        QCOMPARE(lines.at(0), chrome::appTitle() + QStringLiteral(": the page's alert box said \"") + escaped
                                  + QStringLiteral("\"; it was answered at once"));
        QCOMPARE(lines.at(1), chrome::appTitle() + QStringLiteral(": the site said \"") + escaped + QStringLiteral("\" after the query"));
        const QString trace = QString::fromUtf8(readBytes(tracePath));
        QVERIFY(!trace.contains(QChar(0x1b)) && !trace.contains(QChar(0)) && !trace.contains(QChar(0x9b)));
        for (const QString &line : linesOf(trace))
            QVERIFY2(QRegularExpression(QStringLiteral("^ *\\d+ \\S")).match(line).hasMatch(), qPrintable(line));
        QVERIFY2(trace.contains(escaped + QStringLiteral("\"; it was answered at once")), qPrintable(trace));
        m_fx->messages();
    }

    // A deleted exchange file is said to be deleted (not taken for a query the caller replaced),
    // and is not made again.
    void deletedExchangeFile_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::newRow("attended") << false;
        QTest::newRow("unattended") << true;
    }
    void deletedExchangeFile()
    {
        QFETCH(bool, unattended);
        m_fx->context.unattended = unattended;
        m_fx->writeExchange("[System]\r\nSection=TovrinStatus\r\n[TovrinStatus]\r\nAppNo=1\r\n");
        auto dialog = m_fx->make<BareDialog>();
        DialogFixture::open(dialog.get());
        QVERIFY(QFile::remove(m_fx->exchangePath()));
        StderrCapture err;
        dialog->cancel();
        const QString text = err.text();
        const QString said = QStringLiteral("交換檔 %1 在查詢期間被刪除了：這次的結果未寫回。").arg(m_fx->exchangePath());
        QCOMPARE(text, chrome::appTitle() + QStringLiteral(": ") + said + QLatin1Char('\n'));
        QCOMPARE(m_fx->messages(), unattended ? QStringList() : QStringList{QStringLiteral("E:") + said});
        QVERIFY(!QFileInfo::exists(m_fx->exchangePath()));
    }

    // A full disk refuses the write (injected: the disk takes part of a write and refuses the
    // rest): the box says so in the user's words before the system's reason; an unattended run's
    // line gives the system's; the file is as it was.
    void fullDiskRefusesTheWrite_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::newRow("attended") << false;
        QTest::newRow("unattended") << true;
    }
    void fullDiskRefusesTheWrite()
    {
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("tovrin_full_disk")))
            QSKIP("the full disk is injected by the test command (LD_PRELOAD)");
        QFETCH(bool, unattended);
        m_fx->context.unattended = unattended;
        const QByteArray before = "[System]\r\nSection=TovrinStatus\r\n[TovrinStatus]\r\nAppNo=1\r\n";
        m_fx->writeExchange(before);
        auto dialog = m_fx->make<BareDialog>();
        DialogFixture::open(dialog.get());
        StderrCapture err;
        qputenv("TOVRIN_FULL_DISK", QFile::encodeName(m_fx->dir.path()));
        qputenv("TOVRIN_FULL_DISK_BYTES", "10");
        dialog->cancel();
        qunsetenv("TOVRIN_FULL_DISK");
        const QString text = err.text();
        const QString refused = QStringLiteral("Unable to write to %1: %2.")
                                    .arg(m_fx->exchangePath(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        if (unattended) {
            QCOMPARE(text, chrome::appTitle() + QStringLiteral(": ") + refused + QLatin1Char('\n'));
            QCOMPARE(m_fx->messages(), QStringList());
        } else {
            QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("E:磁碟空間已滿，這次的結果未寫回交換檔。\n") + refused});
        }
        QCOMPARE(m_fx->exchangeBytes(), before);
        QCOMPARE(QDir(m_fx->dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tovrin.ini"});
    }

    // What a blocking look at the page saw is in the trace with its answer; the snapshot's own
    // looks are not.
    void looksAreTraced()
    {
        const QString tracePath = m_fx->dir.filePath(QStringLiteral("trace.log"));
        m_fx->context.trace = std::make_shared<automation::Trace>(tracePath);
        m_fx->context.snapshots = {root(), snapshots::kKept, QString()};
        auto dialog = m_fx->make<BareDialog>();
        m_fx->browser->evaluate = [](const QString &script) -> std::optional<QString> {
            if (script == QLatin1String("gridState();"))
                return QStringLiteral("[\"1 - 50 共 100 筆\",\"1\\t2024/03/06\",false]");
            return answerDocuments(script);
        };
        DialogFixture::open(dialog.get());
        QCOMPARE(dialog->browser().evaluateBlocking(QStringLiteral("gridState();"), 100).value_or(QString()),
                 QStringLiteral("[\"1 - 50 共 100 筆\",\"1\\t2024/03/06\",false]"));
        QVERIFY(!dialog->browser().evaluateBlocking(QStringLiteral("unanswered();"), 100));
        dialog->showFailure(QStringLiteral("a failure"));
        m_fx->messages();
        dialog->reject();
        const QString trace = QString::fromUtf8(readBytes(tracePath));
        QVERIFY2(trace.contains(QStringLiteral(" look       gridState();\n")), qPrintable(trace));
        QVERIFY(trace.contains(QStringLiteral(" looked     [\"1 - 50 共 100 筆\",\"1\\t2024/03/06\",false]\n")));
        QVERIFY(trace.contains(QStringLiteral(" look       unanswered();\n")));
        QVERIFY(trace.contains(QStringLiteral(" looked     (no answer in time)\n")));
        QCOMPARE(trace.count(QStringLiteral(" look ")), 2);
    }

    // A run its deadline ends keeps one snapshot, even when the end reports a failure of its own,
    // and stderr names it once.
    void deadlineKeepsOneSnapshot()
    {
        m_fx->writeExchange("[System]\r\nSection=TovrinStatus\r\n[TovrinStatus]\r\nAppNo=1\r\n");
        m_fx->context.snapshots = {root(), snapshots::kKept, QString()};
        m_fx->context.unattended = true;
        auto dialog = m_fx->make<BareDialog>();
        m_fx->browser->evaluate = answerDocuments;
        dialog->onLeave = [&dialog] {
            dialog->noteFailure(QStringLiteral("the run ended by its deadline"));
            dialog->cancel();
        };
        DialogFixture::open(dialog.get());
        StderrCapture err;
        DialogFixture::timer(dialog.get(), QStringLiteral("RunDeadline"))->fire();
        const QString text = err.text();
        const QStringList kept = entries(root());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(text.count(QStringLiteral("what the page showed is kept in ") + root() + QLatin1Char('/') + kept.first()), 1);
        QCOMPARE(text.count(QStringLiteral("the run ended by its deadline")), 1);
        QCOMPARE(m_fx->written(QStringLiteral("TovrinStatus"), QStringLiteral("ModalResult")), QStringLiteral("2"));
        const QJsonObject record = QJsonDocument::fromJson(readBytes(root() + QLatin1Char('/') + kept.first() + "/run.json")).object();
        QVERIFY(record.value("failure").toString().startsWith(QStringLiteral("the run deadline of 300 s has passed")));
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestFailureSnapshots)
#include "test_failure_snapshots.moc"
