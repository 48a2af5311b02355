#include "automation/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace automation {

namespace {
MessageHook &hook()
{
    static MessageHook instance;
    return instance;
}
} // namespace

void setMessageHook(MessageHook h) { hook() = std::move(h); }

void showMessage(QWidget *parent, MessageIcon icon, const QString &text)
{
    if (hook()) {
        hook()(icon, text);
        return;
    }
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning, appTitle(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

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

void reportError(const QString &message)
{
    showMessage(QApplication::activeModalWidget(), MessageIcon::Error, withFullStop(message));
}

void reportError(const std::exception &error) { reportError(QString::fromUtf8(error.what())); }

} // namespace automation
