#pragma once
// What the status lookup's end-to-end tests share: the caller's exchange file for a run, and what
// a run left (the file, stderr, the trace) read by the keys the lookup writes.

#include "tests/support/ExchangeBytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace statusrun {

inline const QList<QByteArray> kWritten{"AppWay", "RLDate", "ModalResult"};

// Section TovrinStatus with the run mode, ShowOKBtn and the entries given, an earlier ModalResult,
// and another section after it.
inline QByteArray fixture(const QByteArray &runMode, const QByteArray &showOkButton, const QByteArray &entries)
{
    return "; the caller's exchange file\r\n[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\n"
           "SeaOrAir=1\r\nVCode="
        + runMode + "\r\nOPMode=0\r\nShowOKBtn=" + showOkButton + "\r\nFromWhat=0\r\n" + entries
        + "ModalResult=9\r\n\r\n[Other]\r\nModalResult=5\r\n";
}

struct Result {
    bool ended = false;
    qint64 ms = 0;
    QByteArray before;
    QByteArray after;
    QByteArray stderrText;
    QByteArray trace;
    QStringList snapshots;
    QString value(const char *key) const
    {
        return exchangebytes::value(after, QStringLiteral("TovrinStatus"), QLatin1String(key));
    }
    // Every byte but the keys the lookup writes is as it was.
    bool othersKept() const
    {
        return exchangebytes::otherLines(after, "TovrinStatus", kWritten)
            == exchangebytes::otherLines(before, "TovrinStatus", kWritten);
    }
};

} // namespace statusrun
