#include "chrome/AltKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace chrome {

AltKeys::AltKeys(QWidget *dialog) : QObject(dialog), m_dialog(dialog)
{
    // The page's own widgets take the keyboard focus, so the keys are watched application-wide.
    qApp->installEventFilter(this);
}

AltKeys::~AltKeys() { qApp->removeEventFilter(this); }

void AltKeys::on(QChar letter, std::function<bool()> action) { m_actions.insert(letter.toUpper(), std::move(action)); }

bool AltKeys::handle(QWidget *target, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (!target || target->window() != m_dialog)
        return false;
    if (!m_dialog->isVisible() || !m_dialog->isEnabled())
        return false;
    if (autoRepeat || !(modifiers & Qt::AltModifier) || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return false;
    const auto it = m_actions.constFind(QChar(key));
    return it != m_actions.constEnd() && (*it)();
}

bool AltKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyPress) {
        // The press that follows a shortcut-override we already acted on.
        const bool actedOn = m_actedKey == key->key() && m_actedAt == key->timestamp();
        m_actedKey = 0;
        if (actedOn)
            return true;
        return handle(static_cast<QWidget *>(watched), key->key(), key->modifiers(), key->isAutoRepeat());
    }
    // Shortcuts (the standard mnemonic handling among them) are tried before the press is delivered,
    // so the key is acted on here and claimed, or left to them.
    if (!handle(static_cast<QWidget *>(watched), key->key(), key->modifiers(), key->isAutoRepeat()))
        return false;
    event->accept();
    m_actedKey = key->key();
    m_actedAt = key->timestamp();
    return true;
}

} // namespace chrome
