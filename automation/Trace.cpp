#include "automation/Trace.h"

#include <QDateTime>

namespace automation {

Trace::Trace(const QString &path) : m_file(path), m_startMs(QDateTime::currentMSecsSinceEpoch())
{
    if (!path.isEmpty() && m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        write(QStringLiteral("start"), QStringLiteral("%1 epoch-ms %2")
                                           .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs))
                                           .arg(m_startMs));
}

QString Trace::excerpt(const QString &text)
{
    QString cut = text.left(200);
    cut.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text.size() > 200 ? cut + QStringLiteral("…") : cut;
}

void Trace::write(const QString &kind, const QString &text)
{
    if (!m_file.isOpen())
        return;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    const QString line = QStringLiteral("%1 %2 %3\n").arg(ms, 8).arg(kind, -10).arg(excerpt(text));
    m_file.write(line.toUtf8());
    m_file.flush();
}

} // namespace automation
