#pragma once
// What a dialog-logic test needs around a dialog: a fake browser, an exchange file of its own,
// message boxes and blocking pauses recorded instead of shown, and the controls, timers and keys
// reached the way a user (or the clock) reaches them.

#include "chrome/Messages.h"
#include "automation/StepRunner.h"
#include "automation/StepTimer.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupContext.h"
#include "tests/support/FakeBrowser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class DialogFixture {
public:
    DialogFixture()
    {
        context.exchange = exchange::ExchangeFile(exchangePath());
        context.messages = std::make_shared<chrome::Messages>(
            [this](chrome::MessageIcon icon, const QString &text) {
                m_messages << (icon == chrome::MessageIcon::Error     ? QStringLiteral("E:")
                               : icon == chrome::MessageIcon::Question ? QStringLiteral("Q:")
                                                                       : QStringLiteral("W:"))
                                  + text;
                if (onMessage)
                    onMessage(text);
            },
            [this](const QString &question) { return answer && answer(question); });
        context.pause = [this](int ms) {
            pauses << Pause{ms, browser ? int(browser->scripts.size()) : -1, inCompletion};
            if (onPause)
                onPause(ms);
        };
        context.clock = [this] { return now; };
    }

    struct Pause {
        int ms;
        int issuedBefore;  // scripts issued when the pause began
        bool inCompletion; // taken inside a completion handler (see complete())
    };

    QTemporaryDir dir;
    dialogs::LookupContext context; // adjust before make()
    QList<Pause> pauses;
    qint64 now = 0; // the run's steady clock, moved by the test
    std::function<void(int ms)> onPause;           // runs inside each pause
    std::function<void(const QString &)> onMessage; // runs inside each message box
    std::function<bool(const QString &)> answer;    // answers each question (none: no)
    FakeBrowser *browser = nullptr; // the browser of the last dialog made; the dialog owns it

    // The boxes shown so far, "E:text", "W:text" or "Q:question", in order. A test that looks at them has seen
    // them; a box shown after its last look is one it did not expect.
    const QStringList &messages() const
    {
        m_messagesSeen = int(m_messages.size());
        return m_messages;
    }
    QStringList unexpectedMessages() const { return m_messages.mid(m_messagesSeen); }

    // The step the dialog made last runs next, by its name; empty once its steps are all done.
    QString step() const { return m_steps ? m_steps->currentName() : QString(); }
    // Whether its step of that name has been answered.
    bool passed(const QString &stepName) const { return m_steps && m_steps->hasPassed(stepName); }

    QString exchangePath() const { return dir.filePath(QStringLiteral("Tovrin.ini")); }
    void writeExchange(const QByteArray &bytes) const
    {
        QFile file(exchangePath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QByteArray exchangeBytes() const
    {
        QFile file(exchangePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString written(const QString &section, const QString &key) const
    {
        return exchange::valueOf(context.exchange.readValues(section, key), key);
    }

    // The dialog as the tool makes it: unattended when the exchange file's parameters have the lookup
    // end by itself (or when the test says so; the offscreen platform of the tests does not).
    template <typename Dialog>
    std::unique_ptr<Dialog> make()
    {
        const dialogs::Lookup lookup = Dialog::lookup();
        if (lookup.endsByItself && lookup.endsByItself(context.exchange))
            context.unattended = true;
        browser = new FakeBrowser;
        auto dialog = std::make_unique<Dialog>(browser, context);
        m_steps = dialog->template findChild<automation::StepRunner *>();
        return dialog;
    }

    // Shown as the modal showing does it, with its first activation.
    static void open(QWidget *dialog)
    {
        dialog->show();
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    static T *control(const QObject *dialog, const QString &name)
    {
        T *found = dialog->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    static void click(const QObject *dialog, const QString &button) { control<QAbstractButton>(dialog, button)->click(); }
    static automation::StepTimer *timer(const QObject *dialog, const QString &name)
    {
        return control<automation::StepTimer>(dialog, name);
    }
    // One tick of the named timer, whether the clock would give one now or not.
    static void tick(const QObject *dialog, const QString &name) { timer(dialog, name)->fire(); }

    // Alt+letter typed on a control of the shown dialog; true when the dialog took the key.
    static bool altKey(QWidget *dialog, QChar letter)
    {
        QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        const int key = Qt::Key_A + (letter.toUpper().unicode() - 'A');
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::AltModifier, QString(letter));
        override.ignore();
        QCoreApplication::sendEvent(target, &override);
        return override.isAccepted();
    }

    // The oldest outstanding script completes; inCompletion marks pauses taken meanwhile.
    void complete(const QString &json = QStringLiteral("null"))
    {
        inCompletion = true;
        browser->complete(json);
        inCompletion = false;
    }

private:
    bool inCompletion = false;
    QStringList m_messages;
    mutable int m_messagesSeen = 0;
    QPointer<automation::StepRunner> m_steps;
};
