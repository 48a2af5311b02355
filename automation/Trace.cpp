#include "automation/Trace.h"

#include "automation/LogLine.h"

#include <QCoreApplication>
#include <QDateTime>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace automation {

Trace::Trace() : m_startMs(QDateTime::currentMSecsSinceEpoch()) { start(); }

Trace::Trace(const QString &path) : m_file(path), m_startMs(QDateTime::currentMSecsSinceEpoch())
{
    if (!path.isEmpty() && m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_end = m_file.size();
        m_shared = m_end > 0;
    }
    start();
}

void Trace::start()
{
    write(QStringLiteral("start"),
          QStringLiteral("%1 epoch-ms %2").arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)).arg(m_startMs));
}

QString Trace::excerpt(const QString &text, int limit)
{
    qsizetype cut = std::min<qsizetype>(text.size(), std::max(limit, 1));
    if (cut < text.size() && text.at(cut - 1).isHighSurrogate())
        --cut; // a character is never split
    const QString line = logLine(text.left(cut));
    return cut < text.size() ? line + QStringLiteral("…") : line;
}

bool Trace::othersWrote() const
{
#ifdef Q_OS_UNIX
    // The file's own size, not Qt's cached one: another process appends behind our back.
    struct stat st {};
    return ::fstat(m_file.handle(), &st) == 0 && st.st_size != m_end;
#else
    return false;
#endif
}

void Trace::write(const QString &kind, const QString &text) { writeLine(kind, excerpt(text)); }

QString Trace::scriptLine(const QString &script)
{
    QString doubled = script.left(kWholeScript);
    doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return excerpt(doubled, int(doubled.size())) + (script.size() > kWholeScript ? QStringLiteral("…") : QString());
}

void Trace::writeScript(const QString &kind, const QString &script) { writeLine(kind, scriptLine(script)); }

void Trace::writeLine(const QString &kind, const QString &escaped)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    QString line = QStringLiteral("%1 %2 %3").arg(ms, 8).arg(kind, -10).arg(escaped);
    if (m_file.isOpen()) {
        if (!m_shared && othersWrote())
            m_shared = true;
        const QString written = m_shared ? QStringLiteral("[%1] ").arg(QCoreApplication::applicationPid()) + line : line;
        m_file.write((written + QLatin1Char('\n')).toUtf8());
        m_file.flush();
#ifdef Q_OS_UNIX
        struct stat st {};
        if (::fstat(m_file.handle(), &st) == 0)
            m_end = st.st_size;
#endif
    }
    if (m_head.size() < kHeadLines) {
        m_head.append(std::move(line));
        return;
    }
    m_tail.push_back(std::move(line));
    if (m_tail.size() > size_t(kTailLines)) {
        m_tail.pop_front();
        ++m_leftOut;
    }
}

QStringList Trace::lines() const
{
    QStringList all = m_head;
    if (m_leftOut > 0)
        all.append(QStringLiteral("(%1 lines left out)").arg(m_leftOut));
    all.reserve(all.size() + qsizetype(m_tail.size()));
    for (const QString &line : m_tail)
        all.append(line);
    return all;
}

} // namespace automation
