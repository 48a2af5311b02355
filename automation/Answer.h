#pragma once
// One script's answer: its value as JSON text, or word that the document it was sent to went
// before it answered (replaced by another page, its renderer dead, or no page yet to send it to).
// Every read ends with one of the two, so whoever asked never waits for an answer that cannot come.

#include <QString>

namespace automation {

struct Answer {
    QString json = QStringLiteral("null");
    bool gone = false;

    static Answer value(const QString &json) { return {json, false}; }
    static Answer documentGone() { return {QStringLiteral("null"), true}; }

    // The document it was sent to went before it answered: no value of that page, nor of the next.
    bool isGone() const { return gone; }
    // No value: the script found nothing (a missing element, a thrown error, no value: null in any
    // letter case, blanks around it allowed), or its document went.
    bool isNull() const;
    // The text of a string value: the first and last character dropped, escapes left standing.
    QString text() const;
};

} // namespace automation
