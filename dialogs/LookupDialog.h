#pragma once
// What every lookup dialog shares, so that a dialog is its constructor, its step table, what each
// answer does and its ways out. The base owns the frame, the browser, the dialog's page calls, the
// step runner (counter, timer, ready waits), the other timers, the Alt-letter keys and the sizing,
// and guarantees:
// - the set-up, first-show, first-activation and closing hooks run once each, in that order;
// - every answer goes to the code that asked for it, and none reaches a dialog that has closed,
//   nor does any browser event, tick or page read;
// - Escape is no way out; the title bar's close box ends the dialog with 2 and writes nothing;
// - an error a handler raises is reported in a box and the dialog carries on;
// - waits and pauses are scaled by the run's delay factor;
// - the keyboard focus is in the page (its first field where the dialog names one), never on a
//   button a stray key would press;
// - a step that needs a person ends an unattended run at once (awaitPerson).

#include "automation/Browser.h"
#include "chrome/DialogFrame.h"
#include "automation/Page.h"
#include "automation/PageFacts.h"
#include "automation/PagedHarvest.h"
#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepRunner.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupContext.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace automation {
class StepTimer;
}
namespace chrome {
class AltKeys;
}

namespace dialogs {

// What every dialog module builds its steps and scripts with.
namespace js = automation::scripts;
namespace text = automation::text;
using automation::Answer;
using automation::Answers;
using automation::PageFacts;
using automation::PageItem;
using automation::Read;
using automation::Reads;
using automation::Request;
using automation::Step;
using automation::Wait;

class LookupDialog : public QDialog {
    Q_OBJECT
public:
    ~LookupDialog() override;

    // The title bar's close box (and any other close of the window): 2, nothing written.
    void reject() override;
    void done(int code) override;

    // For the page check: once the step that starts the page's query has been answered, the dialog
    // stops where it stands (no further step, tick, read or page turn) and reached runs, in the
    // same delivery, before anything else can change the page.
    void stopAfterQuery(std::function<void()> reached);

protected:
    struct Design {
        QString objectName;  // the form's name
        QString browserName; // the browser control's name
        QString stepTimer;   // the name of the timer that drives the steps
        int stepInterval = 0; // its designed interval
        QString leaveButton; // the caption of its own way out without a result ("離 開(X)")
        chrome::FrameDesign frame;
    };
    enum class Side { Left, Right };

    // Takes the browser. The lookup is the dialog's own declaration: its name and its section.
    LookupDialog(automation::Browser *browser, const LookupContext &context, const Lookup &lookup, const Design &design,
                 QWidget *parent);

    // The last line of a dialog's constructor: runs setUp.
    void finishCreation();

    // ---- Hooks --------------------------------------------------------------------------------
    // At creation: read the parameters, size the window. An error it raises is reported and the
    // dialog is still shown, with whatever it had reached.
    virtual void setUp() {}
    virtual void firstShown() {}
    virtual void firstActivated() {}
    virtual void closing() {}
    virtual void navigationCompleted(bool /*success*/) {}
    virtual void contentLoading() {}
    virtual void webMessage(const QString &) {}
    // The dialog's own way out without a result, as its leave or cancel button takes it; an
    // unattended run ends so at its deadline. By default: ModalResult 2 written, then closed.
    virtual void leave() { cancel(); }
    // Why the lookup had not ended by the run deadline, for whoever reads its stderr.
    virtual QString stillOpenBecause() const { return QStringLiteral("the page gave no complete result by then"); }

    // ---- A person's step ------------------------------------------------------------------------
    // Called where the lookup's next step is a person's: a key, a click, a picture code to type.
    // step says what they are to do, in the words stderr shows ("press 存 檔(S) once the manifest is
    // shown"); read what the lookup has read so far that the caller's log should carry ("51 rows:
    // AppWay C3, RLDate 2024/03/06"), or nothing. Attended, the trace notes that the user is waited
    // for, and that is all. Unattended nobody will come: one line on stderr and in the trace names
    // the step and what was read (keep both short: a trace line holds 200 characters), and the
    // dialog ends at once as leave() ends it (its own leave or cancel button), not at the run
    // deadline; nothing is kept as a failure. Returns whether the dialog has ended.
    bool awaitPerson(const QString &step, const QString &read = QString());
    // The window's outer size on a screen of that size; the common rule unless a dialog has its own.
    virtual QSize windowSize(const QSize &screen) const;

    // ---- Page ---------------------------------------------------------------------------------
    automation::Browser &browser() const { return *m_browser; }
    automation::Page &page() { return m_page; }
    automation::StepRunner &steps() { return *m_steps; }
    // Navigates to the address that settings.ini gives the page's role.
    void navigateTo(const automation::PageFacts &page);
    // The fields that take the keyboard focus when a page has loaded: the first of them the page
    // shows and lets the user type into (none: the page itself has the focus, for Page Down and the
    // like). Attended runs only; the focus stays where the user put it when that is outside the page.
    void setFocusFields(QList<PageItem> fields) { m_focusFields = std::move(fields); }
    // The page and the reason of the navigation that last failed (the trace carries them too); the
    // address asked for when the browser names none.
    struct FailedLoad {
        QString address;
        QString reason;
        int httpStatus = 0;
    };
    FailedLoad navigationError() const;
    // One line on stderr for the caller's log, once per failed load: the page that did not load and
    // why ("the page http://… did not load: HTTP status 503"), or the setting that has no address.
    void logFailedNavigation();
    // The navigation that has just failed, told in a warning box: the designed "網頁載入失敗，請重試"
    // with the load's HTTP status or the engine's reason in the user's words
    // ("網頁載入失敗（HTTP 500），請重試"), its address and status on stderr. A page whose address
    // is not set names the setting to fill in instead, and keeps no snapshot.
    void showFailedNavigation();

    // ---- Exchange file ------------------------------------------------------------------------
    const LookupContext &context() const { return m_context; }
    const chrome::Messages &messages() const { return *m_context.messages; }
    // The dialog's own keys, in the order given; each goes where its binding says (a key spelled once).
    void readParams(const exchange::Bindings &bindings) const;
    // Writes the pair list into the dialog's section, the whole list or nothing of it, and reports
    // what went wrong: a refused write in a box (unattended: on stderr, and no box, so that the run
    // can end at once), and a query that the caller replaced in the file meanwhile (nothing is
    // written: this run's results answer the earlier query) on stderr and, attended, in a box.
    enum class Written {
        Yes,
        ModalResult2Instead, // a value the file cannot hold refused the list; ModalResult 2 went in alone
        No,
    };
    Written write(const exchange::PairList &pairs);
    // Settles the result before writing: a refused write is reported and the dialog still closes
    // (with 2 when a value refused the list and 2 was written in its place).
    void closeWith(int code, const exchange::PairList &pairs);
    // Leaving without a result: ModalResult 2 written, then closed with 2.
    void cancel();
    bool isClosed() const { return m_closed; }
    // A failure of the lookup (its page did not give what it needs), told in a box; unattended, the
    // box closes by itself and its text goes to stderr as well. hint is what the person at the box
    // can do about it ("請重試"): it follows the text in the box, and an unattended run, whose lines
    // speak to a log, leaves it out. After a page that did not load, the box names that load first
    // ("網頁載入失敗（HTTP 503）：" and then the text), and stderr its address and status. What the
    // page showed is kept first (keepSnapshot): the box says so with the folder's name on a line of
    // its own, stderr and the trace give its full path.
    void showFailure(const QString &text, chrome::MessageIcon icon = chrome::MessageIcon::Error);
    void showFailure(const QString &text, const QString &hint, chrome::MessageIcon icon = chrome::MessageIcon::Error);
    // A failure nobody can be shown (an unattended run): one line on stderr (a failed load before it
    // named first), and one more naming the folder where what the page showed is kept.
    void noteFailure(const QString &text);
    // Keeps what the page shows now (its DOM, a picture, the run's record and trace) in the run's
    // folder of the snapshot folder (a later failure of the run in failure-2/, …), for whoever looks
    // into the failure; the folder, or empty when snapshots are off, when the page's address was
    // not set (there is no page to keep), or when none could be written (then one line on stderr
    // says why). Taking one changes nothing the lookup writes. The same failure again, with nothing
    // sent to the page and no new page since, gives the snapshot already taken; so does any failure
    // while the run's deadline ends it.
    QString keepSnapshot(const QString &failure);

    // ---- Controls -----------------------------------------------------------------------------
    QPushButton *addButton(Side side, const QString &name, const QString &caption, const QSize &size,
                           const QString &hint = QString());
    void addBottomWidget(Side side, QWidget *widget);
    // A timer of the dialog's; disabled, and stopped for good when the dialog closes.
    automation::StepTimer *addTimer(const QString &name, int designedInterval);
    // An Alt-letter key; the action returns whether it took the key (else the standard handling).
    void onAltKey(QChar letter, std::function<bool()> action);
    // An Alt-letter key that always acts as the handler.
    template <typename Owner>
    void onAltKey(QChar letter, void (Owner::*handler)())
    {
        auto *owner = static_cast<Owner *>(this);
        onAltKey(letter, [owner, handler] {
            (owner->*handler)();
            return true;
        });
    }

    // Connects a signal to a handler of the dialog, reporting an error it raises; nothing reaches
    // the handler once the dialog has closed.
    template <typename Sender, typename Signal, typename Owner>
    void connectGuarded(Sender *sender, Signal signal, void (Owner::*handler)())
    {
        auto *owner = static_cast<Owner *>(this);
        QObject *source = sender;
        QObject::connect(sender, signal, this, [this, owner, handler, source] {
            handle(source, [owner, handler] { (owner->*handler)(); });
        });
    }

    // Nobody watches this run (decided at start-up, LookupContext::unattended): message boxes close
    // by themselves (their text also goes to stderr), the page's own boxes are answered at once, and
    // at the run deadline the dialog ends as leave() does.
    bool isUnattended() const { return m_context.unattended; }
    void trace(const QString &kind, const QString &text = QString()) const;

    // ---- Waits --------------------------------------------------------------------------------
    int scaled(int designedMs) const;
    // Sizes the window by the dialog's rule from the screen.
    void sizeWindow();
    bool readyWaits() const { return m_context.settings.timing.readyWaits; }
    // The waits of a grid's page turn: the designed pause, scaled, and the grace time for a late
    // page, scaled but never below its unscaled length (a factor of 0 takes the pause away, not
    // the page's time to turn).
    automation::PagedHarvest::Waits pageTurnWaits(int designedPauseMs) const;
    // A paged harvest on this dialog's page, pausing the user-interface thread between pages. what
    // names the work for the progress line of the bottom panel ("讀取貨櫃" shows "讀取貨櫃 350/1000"),
    // painted after each page although the thread stays blocked; endProgress() clears it. While
    // such work runs the page's field gives up the keyboard focus, and gets it back at its end.
    automation::PagedHarvest pagedHarvest(const QString &what = QString());
    void endProgress();

    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Runs a handler of an event that source raised: not once the dialog has closed; an error it
    // raises is reported; a tick that acted is traced.
    void handle(QObject *source, const std::function<void()> &handler);
    void watchNobody();
    // The page's first field (or the page) takes the keyboard focus, unless the user has put it
    // on a control of the dialog's own.
    void focusPage();
    // The page gives up the keyboard focus, where it has it.
    void releasePageFocus();
    void takePageBox(automation::Browser::PageBox kind, const QString &text);
    // The whole list or nothing of it. Throws exchange::WriteError; when a value cannot be stored
    // and the list carries ModalResult, ModalResult 2 has been written alone before it throws.
    void writeBack(const exchange::PairList &pairs) const;
    // The keys this run read as its query that the file no longer holds as read ("AppNo: A → B").
    QStringList replacedQuery() const;
    void reportUnwritten(const QString &reason) const;
    void activateOnce();
    // Nothing acts on the page any more: the steps, their page calls and every timer stop.
    void halt();

    // The folder named on stderr (and in the trace), once per snapshot.
    void noteSnapshot(const QString &folder);
    // A snapshot for the failure, recorded with the text as told.
    QString keepSnapshotAs(const QString &failure, const QString &told);
    // The failure's text as a box tells it, and as a line of the log tells it: a failed load first.
    QString boxText(const QString &text) const;
    QString logText(const QString &text) const;
    // The page's address is not set: what the box and the log say instead.
    QString unsetSettingsFile() const;
    QString unsetBoxText() const;
    QString unsetLogText() const;
    bool addressUnset() const;
    void showUnsetAddress(chrome::MessageIcon icon);
    void tellFailure(const QString &raw, const QString &told, const QString &hint, chrome::MessageIcon icon);

    automation::Browser *m_browser;
    LookupContext m_context;
    QString m_lookupName;
    QString m_section; // of its parameters and results
    Design m_design;
    automation::Page m_page;
    automation::StepRunner *m_steps;
    chrome::DialogFrame m_frame;
    chrome::AltKeys *m_altKeys = nullptr;
    QList<automation::StepTimer *> m_timers;
    QString m_lastAddress;
    QString m_lastRole;
    QList<PageItem> m_focusFields;
    bool m_created = false;
    bool m_shown = false;
    bool m_activated = false;
    bool m_closed = false;
    // The dialog's own keys as this run read them, as the file held them: its query (checked before
    // writing) and a snapshot's record.
    mutable exchange::PairList m_keysRead;
    // Navigations and new documents so far.
    int m_loads = 0;
    // The last snapshot: its folder, its failure, and how far the page had got then.
    struct Kept {
        QString folder;
        QString failure;
        quint64 issued = 0;
        int loads = 0;
    } m_kept;
    std::optional<QString> m_heldSnapshot; // while the deadline ends the run: its snapshot
    QString m_snapshotNamed;     // the last folder named on stderr
    // The run's snapshots: one folder, a failure-N/ for each later failure.
    std::unique_ptr<snapshots::RunFolder> m_snapshots;
    bool m_capturing = false; // a snapshot is being taken: its own looks at the page are not traced
    // The last navigation, when it failed (until one succeeds), and whether stderr has named it.
    std::optional<FailedLoad> m_failedLoad;
    bool m_failedLoadLogged = false;
};

} // namespace dialogs
