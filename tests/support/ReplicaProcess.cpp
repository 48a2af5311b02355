#include "tests/support/ReplicaProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>

QString ReplicaProcess::defaultExecutable()
{
#ifdef TOVRIN_REPLICA_EXE
    return QStringLiteral(TOVRIN_REPLICA_EXE);
#else
    return qEnvironmentVariable("TOVRIN_REPLICA_EXE");
#endif
}

QJsonArray ReplicaProcess::samples(const QString &lookup)
{
    QProcess p;
    p.start(defaultExecutable(), {QStringLiteral("--samples-json")});
    p.waitForFinished(10000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(lookup)[QStringLiteral("samples")].toArray();
}

ReplicaProcess::ReplicaProcess(const QString &executable, const QStringList &extraArgs, int timeoutMs)
{
    if (executable.isEmpty() || !QFileInfo(executable).isExecutable()) {
        m_error = QStringLiteral("replica server not found: '%1'").arg(executable);
        return;
    }
    m_process.setProgram(executable);
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                       QStringLiteral("--stdin-lifetime")}
                           + extraArgs);
    // stdin stays an open pipe: the server ends when this process (and so the pipe) goes away.
    m_process.setInputChannelMode(QProcess::ManagedInputChannel);
    m_process.start(QIODevice::ReadWrite);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("replica server did not start: %1").arg(m_process.errorString());
        return;
    }

    QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    while (!deadline.hasExpired()) {
        out += m_process.readAllStandardOutput();
        const int nl = out.indexOf('\n');
        if (nl >= 0) {
            const QByteArray line = out.left(nl).trimmed();
            bool ok = false;
            const uint port = line.startsWith("port ") ? line.mid(5).toUInt(&ok) : 0;
            if (ok && port > 0 && port <= 65535) {
                m_port = static_cast<quint16>(port);
                return;
            }
            m_error = QStringLiteral("unexpected first line from replica server: '%1'")
                          .arg(QString::fromUtf8(line));
            return;
        }
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("replica server ended early: %1")
                          .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
            return;
        }
        m_process.waitForReadyRead(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime())));
    }
    m_error = QStringLiteral("replica server announced no port within %1 ms").arg(timeoutMs);
}

ReplicaProcess::~ReplicaProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ReplicaProcess::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QUrl ReplicaProcess::url(const QString &path) const
{
    QString p = path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QUrl(origin() + p);
}

QByteArray ReplicaProcess::standardError()
{
    return m_process.readAllStandardError();
}

QByteArray ReplicaProcess::get(const QString &path, int timeoutMs) const
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url(path));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The manager takes its replies along when it goes.
    return reply->isFinished() ? reply->readAll() : QByteArray();
}

QString ReplicaProcess::pictureCode() const
{
    return QJsonDocument::fromJson(get(QStringLiteral("/api/picCode"))).object().value(QStringLiteral("code")).toString();
}
