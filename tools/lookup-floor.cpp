// Benchmark aid: what Qt WebEngine alone costs for one lookup's pages. It replays a recorded page
// sequence (tools/floor/*.seq, made by tools/record-floor-sequences.sh from the lookup's support
// trace) with a bare view and page, the same embedding as the lookup tool (shared GL contexts, the
// default profile, a shown widget view of about the dialog's size): the same navigations, the
// lookup's scripts back to back with no waits of ours, and waits only for what the page itself
// does (a load, or the answer to its query and to a page turn). Nothing of the tool's own code is
// used, so the floor holds none of its costs. Its wall time is the floor under the lookup's
// overhead beyond the designed waits and the user's time.
//
// usage: tovrin-lookup-floor [--verbose] BASE_URL SEQUENCE_FILE
// Exit code 0 when the sequence completed and every script answered what the recording saw, 1
// otherwise, 2 for a bad command line or sequence file.
//
// The sequence file, one action a line ('#' starts a comment line):
//   window WxH         the view's size (before anything else)
//   navigate PATH      load BASE_URL + PATH
//   wait navigation    until the load begun since the last action that can start one has ended
//   step SCRIPT        run it and wait for its answer (the tool's filling steps wait for theirs)
//   read SCRIPT        run it, no wait: reads go as a burst, answered in order
//   click SCRIPT       likewise (a page turn, a link)
//   until SCRIPT       run it again and again (2 ms apart) until it answers what follows in "=>"
//   keys KEY...        key presses into the page, as a user types them (Tab, Return, a letter)
//   => JSON            what the script just above answered when recorded; checked at the end
//   =>begins TEXT      the same for an answer the trace cut: its compact JSON begins with TEXT
// At the end every answer is awaited, and then compared with its "=>".
// A script stands on its line as the tool's trace writes it: "\\" a backslash, "\n", "\r", "\t"
// and "\uXXXX" the characters the trace escaped.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct Action {
    enum Kind { Navigate, WaitNavigation, Step, Read, Click, Until, Keys } kind;
    QString text;
    int line = 0;
    bool checked = false;
    QJsonValue expected;
    std::optional<QString> begins; // the recorded answer was cut: only its beginning is known
};

struct Sequence {
    QSize window{1000, 700};
    std::vector<Action> actions;
};

void say(const QString &text) { std::fprintf(stderr, "tovrin-lookup-floor: %s\n", qPrintable(text)); }

QString scriptOfLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= line.size()) {
            out += c;
            continue;
        }
        const QChar next = line.at(i + 1);
        bool hex = false;
        const ushort code = i + 5 < line.size() ? line.mid(i + 2, 4).toUShort(&hex, 16) : 0;
        if (next == QLatin1Char('\\'))
            out += next;
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('u') && hex) {
            out += QChar(code);
            i += 4;
        } else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

bool parseSequence(const QString &path, Sequence &sequence)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    int lineNo = 0;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        ++lineNo;
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
        const QString word = space < 0 ? trimmed : trimmed.left(space);
        // The script is kept as recorded, blanks and all; only the separating blank goes.
        const QString rest = space < 0 ? QString() : line.mid(line.indexOf(word) + word.size() + 1);
        const auto bad = [&](const QString &why) {
            say(QStringLiteral("%1:%2: %3").arg(path).arg(lineNo).arg(why));
            return false;
        };
        if (word == QLatin1String("=>") || word == QLatin1String("=>begins")) {
            if (sequence.actions.empty())
                return bad(QStringLiteral("an answer with no script before it"));
            Action &last = sequence.actions.back();
            if (last.kind != Action::Step && last.kind != Action::Read && last.kind != Action::Click && last.kind != Action::Until)
                return bad(QStringLiteral("an answer for an action that runs no script"));
            if (word == QLatin1String("=>begins")) {
                if (rest.isEmpty())
                    return bad(QStringLiteral("=>begins wants the answer's beginning"));
                last.checked = true;
                last.begins = rest;
                continue;
            }
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + rest.toUtf8() + "]", &error);
            if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
                return bad(QStringLiteral("the answer is no JSON value"));
            last.checked = true;
            last.expected = doc.array().at(0);
            continue;
        }
        if (word == QLatin1String("window")) {
            const QStringList wh = rest.trimmed().split(QLatin1Char('x'));
            bool okW = false, okH = false;
            if (wh.size() == 2)
                sequence.window = QSize(wh[0].toInt(&okW), wh[1].toInt(&okH));
            if (!okW || !okH || sequence.window.isEmpty())
                return bad(QStringLiteral("window wants WIDTHxHEIGHT"));
            continue;
        }
        Action action{Action::Navigate, word == QLatin1String("navigate") || word == QLatin1String("keys") ? rest : scriptOfLine(rest),
                      lineNo};
        if (word == QLatin1String("navigate"))
            action.kind = Action::Navigate;
        else if (word == QLatin1String("wait") && rest.trimmed() == QLatin1String("navigation"))
            action.kind = Action::WaitNavigation;
        else if (word == QLatin1String("step"))
            action.kind = Action::Step;
        else if (word == QLatin1String("read"))
            action.kind = Action::Read;
        else if (word == QLatin1String("click"))
            action.kind = Action::Click;
        else if (word == QLatin1String("until"))
            action.kind = Action::Until;
        else if (word == QLatin1String("keys"))
            action.kind = Action::Keys;
        else
            return bad(QStringLiteral("unknown action '%1'").arg(word));
        if (action.kind != Action::WaitNavigation && action.text.trimmed().isEmpty())
            return bad(QStringLiteral("%1 wants its text").arg(word));
        if (!sequence.actions.empty() && sequence.actions.back().kind == Action::Until && !sequence.actions.back().checked)
            return bad(QStringLiteral("the until above has no answer (=>) to wait for"));
        sequence.actions.push_back(action);
    }
    if (!sequence.actions.empty() && sequence.actions.back().kind == Action::Until && !sequence.actions.back().checked) {
        say(QStringLiteral("%1: the last until has no answer (=>) to wait for").arg(path));
        return false;
    }
    return true;
}

// A script's answer as the recording has it: JSON, numbers compared as numbers, nothing as null.
bool sameAnswer(const QVariant &value, const QJsonValue &expected)
{
    const QJsonValue got = value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QJsonValue::Null);
    if (got.isDouble() && expected.isDouble())
        return got.toDouble() == expected.toDouble();
    if (got.isUndefined() && expected.isNull())
        return true;
    return got == expected;
}

QString shown(const QVariant &value)
{
    const QJsonValue v = value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QJsonValue::Null);
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

bool answersAsRecorded(const Action &action, const QVariant &value)
{
    return action.begins ? shown(value).startsWith(*action.begins) : sameAnswer(value, action.expected);
}

QString recorded(const Action &action)
{
    if (action.begins)
        return *action.begins + QStringLiteral("…");
    return QString::fromUtf8(QJsonDocument(QJsonArray{action.expected}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

class Replay : public QObject
{
public:
    Replay(QWebEngineView &view, QUrl base, std::vector<Action> actions, bool verbose)
        : m_view(view), m_page(*view.page()), m_base(std::move(base)), m_actions(std::move(actions)),
          m_answers(m_actions.size()), m_verbose(verbose)
    {
        m_clock.start();
        connect(&m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            ++m_loadsEnded;
            if (!ok)
                fail(QStringLiteral("a load failed (%1)").arg(m_page.url().toString()));
            else if (m_waiting == Waiting::Navigation)
                resume();
        });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("no end within 90 s (at line %1)")
                     .arg(m_next < m_actions.size() ? m_actions[m_next].line : -1));
        });
        m_deadline.start(90000); // before the bench's own limit, so that the line is named
    }

    void start() { QTimer::singleShot(0, this, [this] { run(); }); }
    bool succeeded() const { return m_succeeded; }

private:
    enum class Waiting { Nothing, Navigation, Answer, Until, End };

    void log(const QString &text) const
    {
        if (m_verbose)
            std::fprintf(stderr, "%6lld ms %s\n", static_cast<long long>(m_clock.elapsed()), qPrintable(text.left(160)));
    }

    void fail(const QString &why)
    {
        if (m_over)
            return;
        m_over = true;
        say(QStringLiteral("%1 after %2 ms").arg(why).arg(m_clock.elapsed()));
        QCoreApplication::exit(1);
    }

    void resume()
    {
        m_waiting = Waiting::Nothing;
        run();
    }

    void runScript(size_t index, std::function<void(const QVariant &)> then = {})
    {
        ++m_outstanding;
        m_page.runJavaScript(m_actions[index].text, QWebEngineScript::MainWorld, [this, index, then](const QVariant &value) {
            --m_outstanding;
            m_answers[index] = value;
            if (m_actions[index].kind != Action::Until)
                m_answeredAt = m_clock.elapsed();
            if (m_over)
                return;
            if (then)
                then(value);
            if (m_waiting == Waiting::End && m_outstanding == 0)
                finish();
        });
    }

    void poll(size_t index)
    {
        runScript(index, [this, index](const QVariant &value) {
            if (answersAsRecorded(m_actions[index], value)) {
                // The page's own time: from when the scripts before it had all answered (the
                // page turn's click among them), not the time the renderer spent on those.
                m_untilMs += m_clock.elapsed() - std::max(m_untilSince, m_answeredAt);
                log(QStringLiteral("answered: %1").arg(m_actions[index].text));
                resume();
            } else {
                QTimer::singleShot(2, this, [this, index] { poll(index); });
            }
        });
    }

    void pressKeys(const QString &names)
    {
        QWidget *target = m_view.focusProxy() ? m_view.focusProxy() : &m_view;
        m_view.activateWindow();
        m_view.setFocus();
        for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QKeySequence sequence(name);
            if (sequence.isEmpty()) {
                fail(QStringLiteral("unknown key '%1'").arg(name));
                return;
            }
            const QKeyCombination combination = sequence[0];
            const Qt::Key key = combination.key();
            QString text;
            if (key == Qt::Key_Tab)
                text = QStringLiteral("\t");
            else if (key == Qt::Key_Return || key == Qt::Key_Enter)
                text = QStringLiteral("\r");
            else if (name.size() == 1)
                text = name;
            QKeyEvent press(QEvent::KeyPress, key, combination.keyboardModifiers(), text);
            QKeyEvent release(QEvent::KeyRelease, key, combination.keyboardModifiers(), text);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        }
    }

    void run()
    {
        while (!m_over && m_next < m_actions.size()) {
            const size_t index = m_next++;
            const Action &action = m_actions[index];
            log(QStringLiteral("line %1").arg(action.line));
            switch (action.kind) {
            case Action::Navigate:
                m_loadMark = m_loadsEnded;
                m_page.load(m_base.resolved(QUrl(action.text.trimmed())));
                break;
            case Action::WaitNavigation:
                if (m_loadsEnded > m_loadMark)
                    break;
                m_waiting = Waiting::Navigation;
                return;
            case Action::Step:
                m_loadMark = m_loadsEnded;
                m_waiting = Waiting::Answer;
                runScript(index, [this](const QVariant &) { resume(); });
                return;
            case Action::Read:
            case Action::Click:
                m_loadMark = m_loadsEnded;
                runScript(index);
                break;
            case Action::Until:
                m_waiting = Waiting::Until;
                m_untilSince = m_clock.elapsed();
                poll(index);
                return;
            case Action::Keys:
                m_loadMark = m_loadsEnded;
                pressKeys(action.text);
                break;
            }
        }
        if (m_over)
            return;
        m_waiting = Waiting::End;
        if (m_outstanding == 0)
            finish();
    }

    void finish()
    {
        if (m_over)
            return;
        m_over = true;
        int checked = 0, differ = 0;
        for (size_t i = 0; i < m_actions.size(); ++i) {
            if (!m_actions[i].checked)
                continue;
            ++checked;
            if (answersAsRecorded(m_actions[i], m_answers[i]))
                continue;
            if (++differ <= 5)
                say(QStringLiteral("line %1 answered %2, recorded %3")
                        .arg(m_actions[i].line)
                        .arg(shown(m_answers[i]), recorded(m_actions[i])));
        }
        std::fprintf(stderr, "tovrin-lookup-floor: done after %lld ms, %lld ms of it waiting for the page's answers; "
                             "%d answers checked, %d differ\n",
                     static_cast<long long>(m_clock.elapsed()), static_cast<long long>(m_untilMs), checked, differ);
        m_succeeded = differ == 0;
        QCoreApplication::exit(m_succeeded ? 0 : 1);
    }

    QWebEngineView &m_view;
    QWebEnginePage &m_page;
    const QUrl m_base;
    const std::vector<Action> m_actions;
    std::vector<QVariant> m_answers;
    const bool m_verbose;
    QElapsedTimer m_clock;
    QTimer m_deadline;
    size_t m_next = 0;
    int m_outstanding = 0;
    int m_loadsEnded = 0;
    int m_loadMark = 0;
    qint64 m_untilSince = 0;
    qint64 m_untilMs = 0;
    qint64 m_answeredAt = 0;
    Waiting m_waiting = Waiting::Nothing;
    bool m_over = false;
    bool m_succeeded = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool verbose = args.removeAll(QStringLiteral("--verbose")) > 0;
    if (args.size() != 2) {
        std::fputs("usage: tovrin-lookup-floor [--verbose] BASE_URL SEQUENCE_FILE\n", stderr);
        return 2;
    }
    Sequence sequence;
    if (!parseSequence(args[1], sequence))
        return 2;
    const QUrl base = QUrl::fromUserInput(args[0]);
    if (!base.isValid()) {
        say(QStringLiteral("no address in '%1'").arg(args[0]));
        return 2;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    bool succeeded = false;
    {
        QWebEngineView view;
        Replay replay(view, base, std::move(sequence.actions), verbose);
        view.resize(sequence.window);
        view.show();
        replay.start();
        application.exec();
        succeeded = replay.succeeded();
    }
    return succeeded ? 0 : 1;
}
