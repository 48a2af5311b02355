#pragma once
// Where the cells of a line of the page check's table start, in terminal columns: at 0 and after
// each run of two or more blanks (CJK characters take two columns).

#include "pagecheck/CheckReport.h"

#include <QList>
#include <QString>

inline QList<int> cellStarts(const QString &line)
{
    QList<int> starts{0};
    int column = 0;
    int blanks = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' ')) {
            ++blanks;
        } else {
            if (blanks >= 2)
                starts << column;
            blanks = 0;
        }
        column += pagecheck::displayWidth(QString(c));
    }
    return starts;
}
