#pragma once
// Runs the replica server (tovrin-replica) for a test: started with --port 0 --stdin-lifetime,
// so it binds a free port on 127.0.0.1 and ends with the test process even when the test
// crashes; killed in the destructor.

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

class ReplicaProcess {
public:
    // The built server: the compile definition TOVRIN_REPLICA_EXE (set by tovrin_test_support
    // for everything that links it), else the environment variable of that name.
    static QString defaultExecutable();
    // The samples of one lookup ("status", "manifest", "vessel", "company") with the values a
    // dialog is to read back, as the built server prints them (--samples-json).
    static QJsonArray samples(const QString &lookup);

    // Starts the server and waits up to timeoutMs for its "port N" line. extraArgs go after the
    // fixed arguments (e.g. {"--root", dir}).
    explicit ReplicaProcess(const QString &executable = defaultExecutable(),
                            const QStringList &extraArgs = {}, int timeoutMs = 10000);
    ~ReplicaProcess();

    ReplicaProcess(const ReplicaProcess &) = delete;
    ReplicaProcess &operator=(const ReplicaProcess &) = delete;

    // True once the server has announced its port.
    bool isRunning() const { return m_port != 0 && m_process.state() == QProcess::Running; }
    // Why it is not running ("" when it is).
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    // http://127.0.0.1:PORT followed by path, which may carry a query ("/APGQ/GB301?turnDelay=500");
    // a missing leading "/" is added.
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // The origin alone: http://127.0.0.1:PORT
    QString origin() const;

    // The body of a GET of path from the server; empty when it did not answer within timeoutMs.
    QByteArray get(const QString &path, int timeoutMs = 10000) const;
    // The code of the company form's picture served last (/api/picCode), as a user reads it.
    QString pictureCode() const;

    // Whatever the server printed to stderr so far.
    QByteArray standardError();

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
