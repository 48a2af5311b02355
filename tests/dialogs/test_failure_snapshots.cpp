// A failed lookup keeps what its page showed, through the base's two failure doors and the run's
// deadline: one complete snapshot per failure (the page's documents, the record with the keys the
// lookup read, the trace), named in the box or on stderr, and the exchange file, the result code and
// every other word exactly as without snapshots. No failure, no snapshot; a folder that cannot be
// written is one line on stderr and nothing else changes.

#include "automation/Scripts.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/Lookup.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"
#include "snapshots/Snapshot.h"
#include "tests/support/DialogTest.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QString kPageHtml =
    QStringLiteral("<!DOCTYPE html>\n<html><head></head><body><p>頁面上的文字 as the page showed it</p></body></html>\n");
const QString kFrameHtml = QStringLiteral("<!DOCTYPE html>\n<html><body>the frame's text</body></html>\n");
const QString kKeptLine = QStringLiteral("\n（失敗當時的網頁已保存於 %1）");

// The page's documents as the page hands them over when asked.
std::optional<QString> answerDocuments(const QString &script)
{
    if (script != automation::scripts::invoke(QStringLiteral("pageDocuments"), {}))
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

// What this process writes on stderr while the object lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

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
              fx.complete(QStringLiteral("null"));                  // no rows to count
              fx.complete(QStringLiteral("{\"resultTable\":true,\"form\":true,\"listRows\":null,\"siteError\":null}")); // yet the table is there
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
              for (int i = 0; i < 13; ++i)
                  fx.complete(i == 2 ? QStringLiteral("null") : i == 12 ? QStringLiteral("\"0 - 0 共 0 條\"") : QStringLiteral("\"v\""));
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
              fx.complete(QStringLiteral("15"));
              DialogFixture::tick(dialog.get(), QStringLiteral("CheckResultTimer"));
              fx.complete();
              DialogFixture::tick(dialog.get(), QStringLiteral("CheckResultTimer"));
              fx.browser->completeAll(QStringLiteral("[{\"label\":\"廠商中文名稱\",\"value\":\"v\"}]")); // the values table, read as it stands
              DialogFixture::click(dialog.get(), QStringLiteral("OkBtn"));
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
        QCOMPARE(entries(folder), (QStringList{"frame-1.html", "page.html", "run.json", "trace.txt"}));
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

        // Named where the failure is told, and nothing else said differently.
        const QString named = QStringLiteral("what the page showed is kept in ") + folder;
        switch (scenario.door) {
        case Door::Box: {
            QCOMPARE(with.boxes.size(), 1);
            QCOMPARE(with.boxes, QStringList{without.boxes.first() + kKeptLine.arg(folder)});
            QVERIFY(without.boxes.first().endsWith(failure));
            QCOMPARE(with.stderrText, without.stderrText);
            break;
        }
        case Door::Note:
        case Door::Deadline:
            QCOMPARE(with.boxes, without.boxes);
            QCOMPARE(with.stderrText.count(named), 1);
            QCOMPARE(withoutLinesHolding(with.stderrText, named), without.stderrText);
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
    // snapshot already kept; a new failure, a script sent or a page loaded since keeps a new one.
    void sameFailureAgainSharesItsSnapshot()
    {
        m_fx->context.snapshots = {root(), snapshots::kKept, QString()};
        auto dialog = m_fx->make<BareDialog>();
        m_fx->browser->evaluate = answerDocuments;
        DialogFixture::open(dialog.get());
        const auto folderOf = [this](const QString &box) {
            return box.section(QStringLiteral("（失敗當時的網頁已保存於 "), 1).chopped(1);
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
        QCOMPARE(entries(root()).size(), 4);
        dialog->reject();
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
