#pragma once
// The base of the end-to-end tests: one replica server for the whole test case (on an X server of
// its own where the test presses keys in the tool's windows), and the replica's samples with what a
// dialog is to write for each.

#include "tests/support/ReplicaProcess.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

class EndToEndTest : public QObject {
    Q_OBJECT
protected:
    enum class Display { NotNeeded, Needed };
    explicit EndToEndTest(Display display = Display::NotNeeded) : m_display(display) {}

    ReplicaProcess &replica() const { return *m_replica; }
    // Runs once the replica is up; a failure in it fails the test case.
    virtual void setUpCase() {}

    // A lookup's samples, each by key(sample), with the values a dialog is to write ("expected").
    static QHash<QString, QJsonObject> expectedBy(const QString &lookup, const std::function<QString(const QJsonObject &)> &key)
    {
        QHash<QString, QJsonObject> expected;
        for (const QJsonValue sample : ReplicaProcess::samples(lookup))
            expected.insert(key(sample.toObject()), sample[QStringLiteral("expected")].toObject());
        return expected;
    }

private slots:
    void initTestCase()
    {
        if (m_display == Display::Needed && qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server: run under xvfb-run");
        m_replica = std::make_unique<ReplicaProcess>();
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
        setUpCase();
    }
    void cleanupTestCase() { m_replica.reset(); }

private:
    Display m_display;
    std::unique_ptr<ReplicaProcess> m_replica;
};
