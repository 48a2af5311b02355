#include "automation/Trace.h"

#include <QDateTime>

namespace automation {

Trace::Trace() : m_startMs(QDateTime::currentMSecsSinceEpoch()) { start(); }

Trace::Trace(const QString &path) : m_file(path), m_startMs(QDateTime::currentMSecsSinceEpoch())
{
    if (!path.isEmpty())
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    start();
}

void Trace::start()
{
    write(QStringLiteral("start"),
          QStringLiteral("%1 epoch-ms %2").arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)).arg(m_startMs));
}

QString Trace::excerpt(const QString &text)
{
    QString cut = text.left(200);
    cut.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text.size() > 200 ? cut + QStringLiteral("…") : cut;
}

void Trace::write(const QString &kind, const QString &text)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    QString line = QStringLiteral("%1 %2 %3").arg(ms, 8).arg(kind, -10).arg(excerpt(text));
    if (m_file.isOpen()) {
        m_file.write((line + QLatin1Char('\n')).toUtf8());
        m_file.flush();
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
