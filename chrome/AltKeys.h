#pragma once
// Alt-letter keys of a dialog, wherever the focus sits inside it (the page included).
// A key acts only when Alt is held, it is no auto-repeat, and the dialog is visible and enabled;
// the letter counts in either case. An action returns false to leave the key to the standard
// mnemonic handling.

#include <QHash>
#include <QObject>
#include <functional>

class QWidget;

namespace chrome {

class AltKeys : public QObject {
    Q_OBJECT
public:
    explicit AltKeys(QWidget *dialog);
    ~AltKeys() override;

    void on(QChar letter, std::function<bool()> action);

    // The check itself, apart from event delivery: true when the key was taken.
    bool handle(QWidget *target, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_dialog;
    QHash<QChar, std::function<bool()>> m_actions;
    int m_actedKey = 0;
    quint64 m_actedAt = 0;
};

} // namespace chrome
