#include "chrome/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace chrome {

void Messages::show(QWidget *parent, MessageIcon icon, const QString &text) const
{
    if (m_listener)
        m_listener(text);
    if (m_autoCloseMs > 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(appTitle()), text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (m_recorder) {
        m_recorder(icon, text);
        return;
    }
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning, appTitle(), text,
                    QMessageBox::Ok, parent);
    if (m_autoCloseMs > 0)
        QTimer::singleShot(m_autoCloseMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}

bool Messages::ask(QWidget *parent, const QString &question, const QString &yes, const QString &no) const
{
    if (m_listener)
        m_listener(question);
    if (m_recorder) {
        m_recorder(MessageIcon::Question, question);
        return m_asker && m_asker(question);
    }
    QMessageBox box(QMessageBox::Warning, appTitle(), question, QMessageBox::NoButton, parent);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    if (auto *dialog = qobject_cast<QDialog *>(parent))
        QObject::connect(dialog, &QDialog::finished, &box, [&box, noButton] { noButton->click(); });
    if (m_autoCloseMs > 0)
        QTimer::singleShot(m_autoCloseMs, &box, [noButton] { noButton->click(); });
    box.exec();
    return box.clickedButton() == yesButton;
}

void Messages::note(const QString &text) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(appTitle()), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void Messages::reportError(const QString &message) const
{
    show(QApplication::activeModalWidget(), MessageIcon::Error, withFullStop(message));
}

void Messages::reportError(const std::exception &error) const { reportError(QString::fromUtf8(error.what())); }

QString appTitle()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString title = name.section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace chrome
