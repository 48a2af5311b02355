#include "dialogs/LookupDialog.h"

#include "chrome/AltKeys.h"
#include "automation/ScaledWaits.h"
#include "automation/Browser.h"
#include "chrome/Sizing.h"
#include "automation/StepTimer.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace dialogs {

namespace {
// A box in an unattended run closes by itself after this.
constexpr int kAutoCloseMs = 5000;
} // namespace

LookupDialog::LookupDialog(automation::Browser *browser, const LookupContext &context, const Lookup &lookup,
                           const Design &design, QWidget *parent)
    : QDialog(parent), m_browser(browser), m_context(context), m_lookupName(lookup.name), m_section(lookup.section),
      m_design(design), m_page(*browser),
      m_steps(new automation::StepRunner(m_page, {context.delayFactor, context.settings.timing.readyWaits},
                                         design.stepTimer, design.stepInterval, this))
{
    setObjectName(design.objectName);
    m_browser->setParent(this);
    m_browser->setObjectName(design.browserName);
    if (QWidget *view = m_browser->view())
        view->setObjectName(design.browserName);
    m_frame = chrome::buildDialogFrame(this, design.frame, m_browser->view());

    // A page that never answers counts as a failed navigation; never sooner than a minute.
    m_browser->setNavigationDeadline(
        automation::waits::navigationDeadlineMs(m_context.settings.timing.navigationDeadline, m_context.delayFactor));

    // A run keeps its trace lines in memory at least: a failure's snapshot carries them.
    if (!m_context.trace)
        m_context.trace = std::make_shared<automation::Trace>();
    m_page.setListener([this](const QString &event, const QString &label, const QString &text) {
        // Our scripts whole, as they read back (a page's values only as long as any other line).
        if (!m_context.trace)
            return;
        if (event == QLatin1String("script"))
            m_context.trace->writeScript(event, label + QStringLiteral(": ") + text);
        else
            m_context.trace->write(event, label + QStringLiteral(": ") + text);
    });
    // What a blocking look at the page saw (a turned grid page, an overlay, the site's error box)
    // tells the story as much as a read's answer does.
    m_browser->setLookListener([this](const QString &script, const std::optional<QString> &json) {
        if (m_capturing)
            return;
        // A look is mostly a page function of ours: its end, with what it looks for, says which.
        const QString shown = script.simplified();
        trace(QStringLiteral("look"), shown.size() > 200 ? QStringLiteral("…") + shown.right(199) : shown);
        trace(QStringLiteral("looked"), json ? *json : QStringLiteral("(no answer in time)"));
    });
    m_timers.append(&m_steps->timer());
    m_steps->setHandler([this](const std::function<void()> &tick) { handle(&m_steps->timer(), tick); });
    connect(m_browser, &automation::Browser::navigationCompleted, this, [this](bool success) {
        ++m_loads;
        if (success) {
            trace(QStringLiteral("navigated"), QStringLiteral("ok"));
            m_failedLoad.reset();
        } else {
            const FailedLoad error = navigationError();
            trace(QStringLiteral("navigated"), QStringLiteral("failed %1: %2").arg(error.address, error.reason));
            // What a failure reported later names first.
            m_failedLoad = error;
            m_failedLoadLogged = false;
        }
        if (m_closed)
            return;
        // Before the dialog's own steps: what the user types from now on goes to the new page.
        if (success)
            focusPage();
        messages().guarded([&] { navigationCompleted(success); });
    });
    connect(m_browser, &automation::Browser::contentLoading, this, [this] {
        ++m_loads;
        trace(QStringLiteral("content"));
        if (!m_closed)
            messages().guarded([&] { contentLoading(); });
    });
    connect(m_browser, &automation::Browser::webMessageReceived, this, [this](const QString &text) {
        trace(QStringLiteral("posted"), text);
        if (!m_closed)
            messages().guarded([&] { webMessage(text); });
    });
    // The trace shows how long the browser took to become ready.
    connect(m_browser, &automation::Browser::ready, this, [this] { trace(QStringLiteral("ready")); });
    connect(m_browser, &automation::Browser::pageBox, this, &LookupDialog::takePageBox);

    m_altKeys = new chrome::AltKeys(this);
    if (m_context.unattended)
        watchNobody();
}

LookupDialog::~LookupDialog()
{
    // The browser may still report while it is torn down; nothing of ours may hear it.
    m_browser->disconnect(this);
    m_browser->setLookListener({});
    // The kept snapshot's trace goes on to the run's end: the answers still out at the failure,
    // the write and the close.
    if (m_snapshots)
        m_snapshots->finish(m_context.trace->lines());
}

void LookupDialog::finishCreation()
{
    if (m_created)
        return;
    m_created = true;
    messages().guarded([this] { setUp(); });
    trace(QStringLiteral("created"), objectName());
}

// ---- Page ------------------------------------------------------------------------------------

void LookupDialog::stopAfterQuery(std::function<void()> reached)
{
    m_steps->setOnAnswered([this, reached = std::move(reached)](const QString &step) {
        if (step != automation::kQueryStep || m_steps->isClosed())
            return;
        halt();
        reached();
    });
}

void LookupDialog::halt()
{
    for (automation::StepTimer *timer : std::as_const(m_timers))
        timer->setEnabled(false);
    m_steps->close();
    m_page.close();
}

void LookupDialog::navigateTo(const automation::PageFacts &page)
{
    m_lastAddress = m_context.settings.page(page.role);
    m_lastRole = page.role;
    trace(QStringLiteral("navigate"), m_lastAddress);
    m_browser->navigate(m_lastAddress);
}

LookupDialog::FailedLoad LookupDialog::navigationError() const
{
    const automation::LoadOutcome outcome = m_browser->lastLoad();
    FailedLoad error{outcome.url.toString(), outcome.error, outcome.httpStatus};
    if (error.address.isEmpty())
        error.address = m_lastAddress.isEmpty() ? QStringLiteral("(no address)") : m_lastAddress;
    return error;
}

void LookupDialog::logFailedNavigation()
{
    if (m_failedLoadLogged)
        return;
    m_failedLoadLogged = true;
    if (addressUnset()) {
        messages().note(unsetLogText());
        return;
    }
    const FailedLoad error = m_failedLoad ? *m_failedLoad : navigationError();
    messages().note(QStringLiteral("the page %1 did not load: %2").arg(error.address, error.reason));
}

void LookupDialog::showFailedNavigation()
{
    if (!m_failedLoad)
        m_failedLoad = navigationError();
    if (addressUnset()) {
        showUnsetAddress(chrome::MessageIcon::Warning);
        return;
    }
    logFailedNavigation();
    const QString text = chrome::loadFailedText(m_failedLoad->httpStatus, m_failedLoad->reason);
    tellFailure(text, text, QStringLiteral("請重試"), chrome::MessageIcon::Warning);
}

void LookupDialog::showUnsetAddress(chrome::MessageIcon icon)
{
    // Nothing loaded: there is no page to keep. Unattended, the box's text is the log's line.
    if (!isUnattended()) {
        logFailedNavigation();
        messages().show(this, icon, unsetBoxText());
    } else if (!m_failedLoadLogged) {
        m_failedLoadLogged = true;
        messages().show(this, icon, unsetLogText());
    }
}

bool LookupDialog::addressUnset() const { return m_failedLoad && !m_lastRole.isEmpty() && m_lastAddress.trimmed().isEmpty(); }

QString LookupDialog::unsetSettingsFile() const
{
    // The file that set the address empty, else the user's own, where it is best filled in.
    const QString given = m_context.settings.fileOf(QStringLiteral("Pages"), m_lastRole);
    return QDir::toNativeSeparators(given.isEmpty() ? m_context.settings.file : given);
}

QString LookupDialog::unsetBoxText() const
{
    const QString named = unsetSettingsFile();
    const QString file = named.isEmpty() ? QStringLiteral("settings.ini") : named;
    return chrome::withHint(QStringLiteral("尚未設定查詢網頁的網址（[Pages] %1），無法查詢。").arg(m_lastRole),
                            QStringLiteral("請在 %1 的 [Pages] 填入 %2= 網頁網址。").arg(file, m_lastRole));
}

QString LookupDialog::unsetLogText() const
{
    const QString named = unsetSettingsFile();
    const QString file = named.isEmpty() ? QStringLiteral("settings.ini (none was found)") : named;
    return QStringLiteral("no page to load: [Pages] %1 has no address in %2").arg(m_lastRole, file);
}

void LookupDialog::trace(const QString &kind, const QString &text) const { automation::trace(m_context.trace, kind, text); }

void LookupDialog::handle(QObject *source, const std::function<void()> &handler)
{
    if (m_closed)
        return;
    const quint64 issued = m_page.issued();
    const QString step = m_steps->currentName();
    messages().guarded(handler);
    // Only ticks that did something: a filling timer ticks every millisecond and mostly does nothing.
    if (qobject_cast<automation::StepTimer *>(source)
        && (m_page.issued() != issued || m_steps->currentName() != step || m_closed))
        trace(QStringLiteral("tick"), QStringLiteral("%1 at %2")
                                          .arg(source->objectName(), step.isEmpty() ? QStringLiteral("the end of its steps") : step));
}

void LookupDialog::watchNobody()
{
    m_context.messages->setAutoClose(kAutoCloseMs);
    // A box of the page's own would wait for somebody for good.
    m_browser->setAnswerPageBoxes(true);
    // Never sooner than five minutes, however small the delay factor (0 included), and never later
    // than an hour, however large: a caller waits for this run.
    const int deadlineMs = automation::waits::runDeadlineMs(m_context.settings.timing.runDeadline, m_context.delayFactor);
    trace(QStringLiteral("unattended"), QStringLiteral("deadline %1 ms").arg(deadlineMs));
    automation::StepTimer *deadline = addTimer(QStringLiteral("RunDeadline"), deadlineMs);
    connect(deadline, &automation::StepTimer::timeout, this, [this, deadline, deadlineMs] {
        handle(deadline, [this, deadlineMs] {
            const QString text = QStringLiteral("the run deadline of %1 s has passed with nobody there to end the lookup: "
                                                "%2. It ends as \u300c%3\u300d does.")
                                     .arg(deadlineMs / 1000)
                                     .arg(stillOpenBecause(), m_design.leaveButton);
            trace(QStringLiteral("deadline"), text);
            // A run its deadline ends has failed too: the page is kept as it stood, and whatever the
            // end itself reports names the same snapshot.
            m_heldSnapshot = keepSnapshotAs(text, logText(text));
            noteFailure(text); // names the same folder
            leave();
            m_heldSnapshot.reset();
        });
    });
    deadline->setEnabled(true);
}

bool LookupDialog::awaitPerson(const QString &step, const QString &read)
{
    if (m_closed)
        return true;
    if (!isUnattended()) {
        trace(QStringLiteral("person"), QStringLiteral("waiting for the user to %1").arg(step));
        return false;
    }
    // Nobody will come: waiting for the run deadline would only keep the caller waiting.
    const QString line = QStringLiteral("nobody is there to %1%2; it ends as \u300c%3\u300d does.")
                             .arg(step, read.isEmpty() ? QString() : QStringLiteral(" (read: %1)").arg(read),
                                  m_design.leaveButton);
    trace(QStringLiteral("person"), line);
    messages().note(line);
    leave();
    return m_closed;
}

void LookupDialog::releasePageFocus()
{
    QWidget *view = m_browser->view();
    QWidget *focused = focusWidget();
    if (view && focused && (focused == view || view->isAncestorOf(focused)))
        focused->clearFocus();
}

void LookupDialog::focusPage()
{
    QWidget *view = m_browser->view();
    if (isUnattended() || !view)
        return;
    // A control the user has tabbed to keeps the focus.
    const QWidget *focused = focusWidget();
    if (focused && focused != view && !view->isAncestorOf(focused))
        return;
    view->setFocus(Qt::OtherFocusReason);
    if (m_focusFields.isEmpty())
        return;
    QStringList fields;
    for (const PageItem &field : std::as_const(m_focusFields))
        fields << js::element(field);
    m_page.run(js::invoke(QStringLiteral("focusField"), fields));
}

void LookupDialog::takePageBox(automation::Browser::PageBox kind, const QString &text)
{
    // Answered at once (only an unattended run asks for that): whoever reads the run's output
    // learns what the page said.
    const QString line = QStringLiteral("the page's %1 box said \"%2\"; it was answered at once")
                             .arg(automation::pageBoxName(kind), text);
    trace(QStringLiteral("page box"), line);
    if (isUnattended())
        messages().note(line);
}

// ---- Exchange file ---------------------------------------------------------------------------

void LookupDialog::readParams(const exchange::Bindings &bindings) const
{
    // Each key is noted as the file held it before its field takes it (a number that is none stops
    // the read there, and is noted all the same): before writing, the file must still hold this
    // run's query.
    exchange::Bindings noted;
    for (const exchange::Binding &binding : bindings) {
        noted.append({binding.key, [this, binding](const QString &value) {
                          m_keysRead.append({binding.key, value});
                          binding.store(value);
                      }});
    }
    m_context.exchange.read(m_section, noted);
}

QStringList LookupDialog::replacedQuery() const
{
    QList<QString> now(m_keysRead.size());
    exchange::Bindings bindings;
    for (qsizetype i = 0; i < m_keysRead.size(); ++i)
        bindings.append(exchange::bind(m_keysRead.at(i).first, &now[i]));
    m_context.exchange.read(m_section, bindings);
    QStringList replaced;
    for (qsizetype i = 0; i < m_keysRead.size(); ++i) {
        if (now.at(i) != m_keysRead.at(i).second)
            replaced << QStringLiteral("%1: %2 \u2192 %3").arg(m_keysRead.at(i).first, m_keysRead.at(i).second, now.at(i));
    }
    return replaced;
}

namespace {

bool carriesModalResult(const exchange::PairList &pairs)
{
    return std::any_of(pairs.cbegin(), pairs.cend(), [](const auto &pair) {
        return pair.first.compare(QLatin1String("ModalResult"), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void LookupDialog::writeBack(const exchange::PairList &pairs) const
{
    trace(QStringLiteral("write"), m_section + QStringLiteral(": ") + exchange::pairListText(pairs));
    try {
        m_context.exchange.writeValues(m_section, pairs);
    } catch (const exchange::WriteError &error) {
        // A value the file cannot hold stops the whole list. Where the list carries a result code,
        // 2 (left without a result) goes in alone, so that no earlier run's code is taken for this one's.
        if (error.cause() != exchange::WriteError::Cause::Value || !carriesModalResult(pairs))
            throw;
        const exchange::PairList leftWithout{{QStringLiteral("ModalResult"), QStringLiteral("2")}};
        trace(QStringLiteral("write"), m_section + QStringLiteral(": ") + exchange::pairListText(leftWithout));
        try {
            m_context.exchange.writeValues(m_section, leftWithout);
        } catch (const exchange::WriteError &second) {
            throw exchange::WriteError(error.message() + QLatin1Char('\n') + second.message());
        }
        throw;
    }
}

LookupDialog::Written LookupDialog::write(const exchange::PairList &pairs)
{
    // A file that has gone would read as a query the caller replaced with nothing.
    if (!QFileInfo::exists(m_context.exchange.path())) {
        const QString text = QStringLiteral("交換檔 %1 在查詢期間被刪除了：這次的結果未寫回。")
                                 .arg(QDir::toNativeSeparators(QFileInfo(m_context.exchange.path()).absoluteFilePath()));
        trace(QStringLiteral("unwritten"), text);
        messages().note(text);
        if (!isUnattended())
            messages().show(this, chrome::MessageIcon::Error, text);
        return Written::No;
    }
    const QStringList replaced = replacedQuery();
    if (!replaced.isEmpty()) {
        const QString text = QStringLiteral("[%1] 的查詢在查詢期間被呼叫程式換掉了（%2）：這次的結果未寫回。")
                                 .arg(m_section, replaced.join(QStringLiteral("；")));
        trace(QStringLiteral("unwritten"), text);
        messages().note(text);
        if (!isUnattended())
            messages().show(this, chrome::MessageIcon::Error, text);
        return Written::No;
    }
    try {
        writeBack(pairs);
        return Written::Yes;
    } catch (const exchange::WriteError &error) {
        // A full disk in the user's words; its system reason follows for whoever looks further.
        reportUnwritten(error.cause() == exchange::WriteError::Cause::NoSpace && !isUnattended()
                            ? QStringLiteral("磁碟空間已滿，這次的結果未寫回交換檔。\n") + error.message()
                            : error.message());
        return error.cause() == exchange::WriteError::Cause::Value && carriesModalResult(pairs)
                   ? Written::ModalResult2Instead
                   : Written::No;
    } catch (const std::exception &error) {
        reportUnwritten(QString::fromUtf8(error.what()));
    }
    return Written::No;
}

void LookupDialog::reportUnwritten(const QString &reason) const
{
    trace(QStringLiteral("unwritten"), reason);
    // Unattended, the run ends at once: its reason goes to stderr, and no box waits.
    if (isUnattended())
        messages().note(chrome::withFullStop(reason));
    else
        messages().reportError(reason);
}

void LookupDialog::closeWith(int code, const exchange::PairList &pairs)
{
    if (write(pairs) == Written::ModalResult2Instead)
        code = 2; // what writeBack wrote in place of the list
    done(code);
}

void LookupDialog::cancel()
{
    if (!m_closed)
        closeWith(2, {{QStringLiteral("ModalResult"), QStringLiteral("2")}});
}

void LookupDialog::showFailure(const QString &text, chrome::MessageIcon icon) { showFailure(text, QString(), icon); }

void LookupDialog::showFailure(const QString &text, const QString &hint, chrome::MessageIcon icon)
{
    if (addressUnset()) {
        showUnsetAddress(icon);
        return;
    }
    if (m_failedLoad)
        logFailedNavigation(); // its address and status, for the caller's log
    tellFailure(text, boxText(text), hint, icon);
}

void LookupDialog::tellFailure(const QString &raw, const QString &told, const QString &hint, chrome::MessageIcon icon)
{
    // Kept before the box goes up: while it waits for the user the page may change.
    const QString folder = keepSnapshotAs(raw, told);
    if (isUnattended()) {
        // Nobody reads the box: its text goes to stderr, the snapshot's folder after it.
        messages().show(this, icon, told);
        noteSnapshot(folder);
        return;
    }
    noteSnapshot(folder);
    QString shown = chrome::withHint(told, hint);
    if (!folder.isEmpty())
        shown += QLatin1Char('\n') + chrome::snapshotKeptLine(QDir(m_context.snapshots.folder).relativeFilePath(folder));
    messages().show(this, icon, shown);
}

void LookupDialog::noteFailure(const QString &text)
{
    if (m_failedLoad)
        logFailedNavigation();
    if (addressUnset())
        return; // the missing address is the whole story, and it has been told
    const QString told = logText(text);
    const QString folder = keepSnapshotAs(text, told);
    messages().note(told);
    noteSnapshot(folder);
}

QString LookupDialog::boxText(const QString &text) const
{
    if (!m_failedLoad)
        return text;
    return chrome::loadFailedText(m_failedLoad->httpStatus, m_failedLoad->reason) + QStringLiteral("：") + text;
}

QString LookupDialog::logText(const QString &text) const
{
    if (!m_failedLoad)
        return text;
    return QStringLiteral("the page %1 did not load (%2); then: %3").arg(m_failedLoad->address, m_failedLoad->reason, text);
}

void LookupDialog::noteSnapshot(const QString &folder)
{
    if (folder.isEmpty() || folder == m_snapshotNamed)
        return;
    m_snapshotNamed = folder;
    messages().note(QStringLiteral("what the page showed is kept in %1").arg(folder));
}

QString LookupDialog::keepSnapshot(const QString &failure) { return keepSnapshotAs(failure, failure); }

QString LookupDialog::keepSnapshotAs(const QString &failure, const QString &told)
{
    if (m_context.snapshots.folder.isEmpty() || addressUnset())
        return QString();
    if (m_heldSnapshot)
        return *m_heldSnapshot;
    if (!m_kept.folder.isEmpty() && m_kept.failure == failure && m_kept.issued == m_page.issued() && m_kept.loads == m_loads)
        return m_kept.folder;
    trace(QStringLiteral("failure"), told);

    snapshots::Record record;
    record.lookup = m_lookupName;
    record.section = m_section;
    record.failure = told;
    record.address = m_lastAddress;
    const automation::LoadOutcome load = m_browser->lastLoad();
    record.finalAddress = load.url;
    record.httpStatus = load.httpStatus;
    record.loadError = load.error;
    record.keys = m_keysRead;
    record.unattended = isUnattended();
    m_capturing = true;
    const snapshots::Capture shot = snapshots::capture(*m_browser);
    m_capturing = false;
    if (!m_snapshots)
        m_snapshots = std::make_unique<snapshots::RunFolder>(m_context.snapshots);
    const snapshots::Written written = m_snapshots->keep(record, shot, m_context.trace->lines());
    if (written.folder.isEmpty()) {
        trace(QStringLiteral("snapshot"), written.error);
        messages().note(written.error);
        return QString();
    }
    trace(QStringLiteral("snapshot"), written.folder);
    m_kept = {written.folder, failure, m_page.issued(), m_loads};
    return written.folder;
}

// ---- Controls --------------------------------------------------------------------------------

QPushButton *LookupDialog::addButton(Side side, const QString &name, const QString &caption, const QSize &size,
                                     const QString &hint)
{
    QPushButton *button = chrome::makeButton(m_frame.bottomPanel, name, caption, size, hint);
    addBottomWidget(side, button);
    return button;
}

void LookupDialog::addBottomWidget(Side side, QWidget *widget)
{
    widget->setParent(m_frame.bottomPanel);
    (side == Side::Left ? m_frame.bottomLeft : m_frame.bottomRight)->addWidget(widget);
}

automation::StepTimer *LookupDialog::addTimer(const QString &name, int designedInterval)
{
    auto *timer = new automation::StepTimer(designedInterval, this);
    timer->setObjectName(name);
    m_timers.append(timer);
    return timer;
}

void LookupDialog::onAltKey(QChar letter, std::function<bool()> action)
{
    m_altKeys->on(letter, [this, letter, action = std::move(action)] {
        bool taken = true; // a key whose action failed was still meant for it
        messages().guarded([&] { taken = action(); });
        trace(QStringLiteral("key"), QStringLiteral("Alt+%1 %2").arg(letter.toUpper(), taken ? QStringLiteral("taken") : QStringLiteral("left")));
        return taken;
    });
}

// ---- Waits -----------------------------------------------------------------------------------

int LookupDialog::scaled(int designedMs) const { return m_steps->scaled(designedMs); }

automation::PagedHarvest::Waits LookupDialog::pageTurnWaits(int designedPauseMs) const
{
    return automation::waits::pageTurn(designedPauseMs, m_context.settings.timing.pageTurnGrace, m_context.delayFactor,
                                       readyWaits());
}

automation::PagedHarvest LookupDialog::pagedHarvest(const QString &what)
{
    automation::PagedHarvest harvest(m_page, [pause = m_context.pause](int ms) { pause(ms); });
    if (!what.isEmpty()) {
        // Nobody types into the page meanwhile. A field with the focus blinks its caret, and
        // while the thread waits out the pauses between the page turns the engine's frames of
        // it pile up: a 1000-container Save held over 200 MB more.
        releasePageFocus();
        harvest.setProgress([note = QPointer<chrome::ProgressNote>(m_frame.progress), what](int issued, int total) {
            if (note)
                note->report(what, issued, total);
        });
    }
    return harvest;
}

void LookupDialog::endProgress()
{
    m_frame.progress->clear();
    focusPage();
}

QSize LookupDialog::windowSize(const QSize &screen) const
{
    return chrome::commonWindowSize(screen, m_design.frame.clientSize);
}

void LookupDialog::sizeWindow() { chrome::applyWindowSize(this, windowSize(chrome::screenSize(this))); }

// ---- Window ----------------------------------------------------------------------------------

void LookupDialog::reject() { done(2); }

void LookupDialog::done(int code)
{
    if (!m_closed) {
        m_closed = true;
        trace(QStringLiteral("close"), QString::number(code));
        // Nothing may act on the page once the dialog is closing.
        halt();
        messages().guarded([this] { closing(); });
    }
    QDialog::done(code);
}

void LookupDialog::activateOnce()
{
    if (m_activated || m_closed)
        return;
    m_activated = true;
    messages().guarded([this] { firstActivated(); });
}

void LookupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    trace(QStringLiteral("shown"));
    chrome::centreOnScreen(this);
    // The page has the keyboard focus from the start: what the user types, Page Down and Escape go
    // there, and no button takes a key the user did not mean for it.
    chrome::keepFocusOnPage(m_frame.bottomPanel);
    if (QWidget *view = m_browser->view())
        view->setFocus(Qt::OtherFocusReason);
    messages().guarded([this] { firstShown(); });
    // Without a window manager the window is never activated; the first activation then comes from here.
    QTimer::singleShot(0, this, &LookupDialog::activateOnce);
}

bool LookupDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_shown)
        activateOnce();
    return QDialog::event(event);
}

void LookupDialog::keyPressEvent(QKeyEvent *event)
{
    // No dialog has a cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dialogs
