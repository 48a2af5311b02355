#include "chrome/Messages.h"

#include "automation/LogLine.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace chrome {

void Messages::show(QWidget *parent, MessageIcon icon, const QString &text) const
{
    if (m_listener)
        m_listener(text);
    if (m_autoCloseMs > 0)
        note(text);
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
    std::fprintf(stderr, "%s: %s\n", qPrintable(appTitle()), automation::logLine(text).toLocal8Bit().constData());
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

QString withHint(const QString &what, const QString &hint)
{
    if (hint.isEmpty())
        return what;
    static const QString noComma = QStringLiteral("。！？\n");
    if (what.isEmpty() || noComma.contains(what.back()))
        return what + hint;
    return what + QStringLiteral("，") + hint;
}

QString loadFailedText(int httpStatus, const QString &reason)
{
    QString why;
    if (httpStatus > 0) {
        why = QStringLiteral("HTTP %1").arg(httpStatus);
    } else {
        // The engine's reasons as the browser core words them for a log.
        static const QList<QPair<QString, QString>> words{
            {QStringLiteral("connection refused"), QStringLiteral("無法連線")},
            {QStringLiteral("host not found"), QStringLiteral("找不到網站主機")},
            {QStringLiteral("connection closed"), QStringLiteral("連線中斷")},
            {QStringLiteral("connection reset"), QStringLiteral("連線中斷")},
            {QStringLiteral("empty answer"), QStringLiteral("網站沒有回應內容")},
            {QStringLiteral("timed out"), QStringLiteral("連線逾時")},
            {QStringLiteral("stopped"), QStringLiteral("載入被中止")},
            {QStringLiteral("not a valid address"), QStringLiteral("網址無效")},
            {QStringLiteral("the load failed"), QString()}, // the engine said no more
        };
        bool known = false;
        for (const auto &[engine, user] : words) {
            if (reason == engine) {
                why = user;
                known = true;
            }
        }
        static const QRegularExpression noAnswer(QStringLiteral("^no answer within (\\d+) (s|ms)$"));
        if (const QRegularExpressionMatch m = noAnswer.match(reason); m.hasMatch())
            why = m.captured(2) == QLatin1String("s") ? QStringLiteral("%1 秒內沒有回應").arg(m.captured(1))
                                                      : QStringLiteral("%1 毫秒內沒有回應").arg(m.captured(1));
        if (!known && why.isEmpty())
            why = reason;
    }
    return why.isEmpty() ? QStringLiteral("網頁載入失敗") : QStringLiteral("網頁載入失敗（%1）").arg(why);
}

QString snapshotKeptLine(const QString &name)
{
    return QStringLiteral("（已為技術支援保存失敗當時的網頁：%1）").arg(name);
}

} // namespace chrome
