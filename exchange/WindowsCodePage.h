#pragma once
// The ANSI code pages of Windows exactly as the Windows conversion functions (and so the
// private-profile functions) map them. A Windows caller that names its code page ("CP950", "Big5")
// means this table, which is not always the table a converter library files under that name: ICU's
// "CP950" is IBM's code page 950, which lacks the euro sign at A3 E1.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace exchange::detail {

// The Windows ANSI code page a character set name stands for, in any letter case: "CP950", "950",
// "MS950", "windows-950" and the like for 874, 932, 936, 949, 950 and 1250 to 1258, and the names
// Windows gives those code pages ("Big5", "GBK", "GB2312", "Shift_JIS", "ks_c_5601-1987"). 0 for any
// other name.
int windowsCodePageFor(QByteArrayView name);

class WindowsCodePage {
public:
    // The table of a code page that windowsCodePageFor() can return, built on first use from ICU's
    // Windows table of that number and the few bytes where ICU's differs from Windows'. Null when
    // this build of Qt has no such converter.
    static std::shared_ptr<const WindowsCodePage> get(int codePage);

    int number() const { return m_number; }

    // Text of some bytes. A byte or pair the code page does not define reads as one U+FFFD, as
    // Windows reads it as one default character; but a lead byte before a byte below 40 reads as
    // U+FFFD alone, so that a line end, a blank or '=' is never taken into a character.
    QString decode(QByteArrayView bytes) const;
    // Bytes of a text; nothing when a character has no bytes in the code page (no best fit).
    std::optional<QByteArray> encode(QStringView text) const;

private:
    explicit WindowsCodePage(int number) : m_number(number) {}
    bool build();

    static constexpr char16_t kNone = 0xFFFF; // a noncharacter: no code page maps a byte to it
    int m_number;
    std::vector<char16_t> m_single = std::vector<char16_t>(256, kNone);
    std::vector<bool> m_lead = std::vector<bool>(256, false);
    std::vector<char16_t> m_double; // lead << 8 | trail; empty for single-byte code pages
    QHash<char16_t, quint16> m_bytesOf; // a character's byte (< 0x100) or lead << 8 | trail
};

} // namespace exchange::detail
