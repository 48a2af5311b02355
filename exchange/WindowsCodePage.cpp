#include "exchange/WindowsCodePage.h"

#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <map>

namespace exchange::detail {

namespace {

constexpr int kAnsiCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// Where ICU's Windows table of a code page differs from Windows' own, single bytes only (every
// two-byte sequence agrees): the character Windows gives each of those bytes. ICU's code page 932
// keeps IBM's order of the control characters 1A, 1C and 7F and lacks the bytes 80, A0 and FD to FF;
// ICU's 1253, 1255 and 1257 lack bytes that Windows gives private-use characters (or, for 1255 CA,
// a Hebrew point).
struct ByteFix {
    int codePage;
    uchar byte;
    char16_t character;
};
constexpr ByteFix kByteFixes[] = {
    {932, 0x1A, 0x001A}, {932, 0x1C, 0x001C}, {932, 0x7F, 0x007F}, {932, 0x80, 0x0080},
    {932, 0xA0, 0xF8F0}, {932, 0xFD, 0xF8F1}, {932, 0xFE, 0xF8F2}, {932, 0xFF, 0xF8F3},
    {1253, 0xAA, 0xF8F9}, {1253, 0xD2, 0xF8FA}, {1253, 0xFF, 0xF8FB},
    {1255, 0xCA, 0x05BA}, {1255, 0xD9, 0xF88D}, {1255, 0xDA, 0xF88E}, {1255, 0xDB, 0xF88F},
    {1255, 0xDC, 0xF890}, {1255, 0xDD, 0xF891}, {1255, 0xDE, 0xF892}, {1255, 0xDF, 0xF893},
    {1255, 0xFB, 0xF894}, {1255, 0xFC, 0xF895}, {1255, 0xFF, 0xF896},
    {1257, 0xA1, 0xF8FC}, {1257, 0xA5, 0xF8FD},
};

bool isAnsiCodePage(int number)
{
    for (const int known : kAnsiCodePages) {
        if (known == number)
            return true;
    }
    return false;
}

// "950" → 950; anything but one to five digits → 0.
int numberOf(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// One character, or kNone: ICU marks what a table lacks with U+FFFD, an IBM table with U+001A.
char16_t oneCharacter(const QString &text, uchar firstByte)
{
    if (text.size() != 1)
        return 0xFFFF;
    const char16_t c = text.at(0).unicode();
    if (c == 0xFFFD || (c == 0x1A && firstByte != 0x1A) || QChar::isSurrogate(c))
        return 0xFFFF;
    return c;
}

} // namespace

int windowsCodePageFor(QByteArrayView name)
{
    const QByteArray lower = name.trimmed().toByteArray().toLower();
    static const std::pair<const char *, int> kNames[] = {
        {"big5", 950}, {"gbk", 936}, {"gb2312", 936}, {"shift_jis", 932}, {"shift-jis", 932}, {"sjis", 932},
        {"ks_c_5601-1987", 949},
    };
    for (const auto &[known, number] : kNames) {
        if (lower == known)
            return number;
    }
    QByteArrayView digits = lower;
    for (const char *prefix : {"windows-", "cp", "ms"}) {
        if (digits.startsWith(prefix)) {
            digits = digits.sliced(qstrlen(prefix));
            break;
        }
    }
    const int number = numberOf(digits);
    return isAnsiCodePage(number) ? number : 0;
}

std::shared_ptr<const WindowsCodePage> WindowsCodePage::get(int codePage)
{
    static QMutex mutex;
    static std::map<int, std::shared_ptr<const WindowsCodePage>> built; // a null entry: ICU lacks it
    if (!isAnsiCodePage(codePage))
        return nullptr;
    const QMutexLocker lock(&mutex);
    const auto found = built.find(codePage);
    if (found != built.end())
        return found->second;
    std::shared_ptr<WindowsCodePage> table(new WindowsCodePage(codePage));
    if (!table->build())
        table.reset();
    built.emplace(codePage, table);
    return table;
}

bool WindowsCodePage::build()
{
    const QByteArray icuName = "windows-" + QByteArray::number(m_number);
    constexpr auto flags = QStringConverter::Flag::Stateless;
    QStringDecoder decoder(icuName.constData(), flags);
    QStringEncoder encoder(icuName.constData(), flags);
    if (!decoder.isValid() || !encoder.isValid())
        return false;
    const auto decodeAlone = [&decoder](QByteArrayView bytes) {
        decoder.resetState();
        return decoder.decode(bytes);
    };

    bool hasLeads = false;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString text = decodeAlone(QByteArrayView(&byte, 1));
        // A byte that ICU holds back, waiting for a second one, leads a two-byte character.
        m_lead[b] = text.isEmpty() && b >= 0x80;
        hasLeads = hasLeads || m_lead[b];
        m_single[b] = oneCharacter(text, uchar(b));
    }
    for (const ByteFix &fix : kByteFixes) {
        if (fix.codePage == m_number) {
            m_single[fix.byte] = fix.character;
            m_lead[fix.byte] = false;
        }
    }
    if (hasLeads) {
        m_double.assign(256 * 256, kNone);
        for (int lead = 0x80; lead < 256; ++lead) {
            if (!m_lead[lead])
                continue;
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                m_double[lead << 8 | trail] = oneCharacter(decodeAlone(QByteArrayView(pair, 2)), uchar(lead));
            }
        }
    }

    // Each character's bytes. A few characters have two byte sequences; Windows writes the one that
    // ICU's encoder picks.
    QList<char16_t> twice;
    const auto add = [this, &twice](char16_t c, quint16 code) {
        if (c == kNone)
            return;
        if (m_bytesOf.contains(c))
            twice.append(c);
        else
            m_bytesOf.insert(c, code);
    };
    for (int b = 0; b < 256; ++b)
        add(m_single[b], quint16(b));
    for (qsizetype code = 0; code < m_double.size(); ++code)
        add(m_double[code], quint16(code));
    for (const char16_t c : std::as_const(twice)) {
        encoder.resetState();
        const QByteArray bytes = encoder.encode(QStringView(&c, 1));
        if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2 || decode(bytes) != QStringView(&c, 1))
            continue;
        m_bytesOf.insert(c, bytes.size() == 1 ? quint16(uchar(bytes[0])) : quint16(uchar(bytes[0]) << 8 | uchar(bytes[1])));
    }
    return true;
}

QString WindowsCodePage::decode(QByteArrayView bytes) const
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        // A lead byte takes the next byte when that can be a second byte at all (40 and above), as
        // one character or one replacement; a control character, blank, digit or '=' after it stays.
        if (m_lead[b] && i + 1 < bytes.size() && uchar(bytes[i + 1]) >= 0x40) {
            const char16_t c = m_double[b << 8 | uchar(bytes[++i])];
            text.append(QChar(c != kNone ? c : char16_t(0xFFFD)));
            continue;
        }
        text.append(QChar(m_single[b] != kNone ? m_single[b] : char16_t(0xFFFD)));
    }
    return text;
}

std::optional<QByteArray> WindowsCodePage::encode(QStringView text) const
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const auto found = m_bytesOf.constFind(c.unicode());
        if (found == m_bytesOf.cend())
            return std::nullopt;
        if (*found > 0xFF)
            bytes.append(char(*found >> 8));
        bytes.append(char(*found & 0xFF));
    }
    return bytes;
}

} // namespace exchange::detail
