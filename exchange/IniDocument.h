#pragma once
// The bytes of one INI file held in memory: read a section's entries, set a key's value.
// Only the lines a write touches change; every other byte stays as it was.

#include "exchange/RawLines.h"
#include "exchange/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace exchange::detail {

struct IniEntry {
    QString key;   // without the blanks around it
    QString value; // as read: trimmed, unquoted, cut
};

class IniDocument {
public:
    // The contents of a file (empty for a file that does not exist yet) and the character set of
    // a file without byte-order mark (empty: the locale's).
    IniDocument(QByteArray data, const QByteArray &ansiName);

    // The whole file as it now is.
    QByteArray bytes() const { return m_data + m_strayByte; }
    const TextCodec &codec() const { return m_codec; }

    // The entries of the first section with that name, in file order (duplicates included).
    QList<IniEntry> sectionEntries(const QString &section) const;

    // Writes key=value into the first section with that name: in place when the section has the key
    // (its first entry), otherwise as a new line after the section's last entry, or in a new section
    // at the end. Returns empty text on success, otherwise why the pair cannot be written; the
    // document is then unchanged.
    QString setValue(const QString &section, const QString &key, const QString &value);
    // Why value cannot be stored as the value of key in this file (a line break, a NUL, a character
    // its character set lacks); empty when it can. Says nothing about names or the character set's
    // availability.
    QString valueProblem(const QString &key, const QString &value) const;

private:
    struct SectionSpan {
        qsizetype header = -1; // line index of the header; -1 when the section is missing
        qsizetype end = 0;     // index of the line after the section's last line
    };
    QList<RawLine> lines() const;
    QString lineText(const RawLine &line) const;
    SectionSpan findSection(const QList<RawLine> &lines, const QString &section) const;
    QString unrepresentable(const QString &what, const QString &text) const;
    // Gives the file's last line a line end before something is added after it.
    void terminateLastLine(const RawLine &last, const QByteArray &eol);

    QByteArray m_data; // the file but for a stray last byte
    TextCodec m_codec;
    // A UTF-16 file of odd length ends in half a code unit. It belongs to no line and stays the
    // file's last byte whatever a write adds before it.
    QByteArray m_strayByte;
};

} // namespace exchange::detail
