#include "exchange/TextCodec.h"

#include "exchange/WindowsCodePage.h"

#include <QtGlobal>
#ifndef Q_OS_WIN
#include <langinfo.h>
#endif

namespace exchange::detail {

namespace {

// Decoders must not swallow a U+FEFF at the start of a line: the byte-order mark is handled apart.
// Stateless: a sequence cut short at the end of a line reads as a replacement character instead of
// vanishing.
constexpr auto kFlags = QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless;

// Text every INI character set must carry unchanged, byte for byte, as ASCII.
const char kAsciiProbe[] = "\t\n\r !\"'#;=[]0123456789ABCXYZabcxyz|";

bool isAsciiName(const QByteArray &name)
{
    const QByteArray n = name.toUpper();
    return n == "ANSI_X3.4-1968" || n == "ASCII" || n == "US-ASCII" || n == "646";
}

} // namespace

QByteArray localeCharset()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("Locale"); // Qt's name for the ANSI code page
#else
    const char *codeset = nl_langinfo(CODESET);
    const QByteArray name = codeset ? QByteArray(codeset) : QByteArray();
    if (name.isEmpty() || isAsciiName(name) || !isUsableCharset(name))
        return QByteArrayLiteral("UTF-8");
    return name;
#endif
}

bool isUsableCharset(const QByteArray &name)
{
    const QByteArray charset = name.isEmpty() ? localeCharset() : name;
    if (const int codePage = windowsCodePageFor(charset))
        return WindowsCodePage::get(codePage) != nullptr;
    QStringEncoder encoder(charset.constData(), kFlags);
    QStringDecoder decoder(charset.constData(), kFlags);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const QByteArray probe(kAsciiProbe);
    const QByteArray bytes = encoder.encode(QString::fromLatin1(probe));
    if (encoder.hasError() || bytes != probe)
        return false;
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == QString::fromLatin1(probe);
}

TextCodec TextCodec::forContents(const QByteArray &data, const QByteArray &ansiName)
{
    TextCodec codec;
    if (data.startsWith("\xFF\xFE")) {
        codec.m_bomLength = 2;
        codec.m_layout = {2, false};
        codec.m_name = QStringLiteral("UTF-16LE");
        codec.m_decoder = QStringDecoder(QStringConverter::Utf16LE, kFlags);
        codec.m_encoder = QStringEncoder(QStringConverter::Utf16LE, kFlags);
    } else if (data.startsWith("\xFE\xFF")) {
        codec.m_bomLength = 2;
        codec.m_layout = {2, true};
        codec.m_name = QStringLiteral("UTF-16BE");
        codec.m_decoder = QStringDecoder(QStringConverter::Utf16BE, kFlags);
        codec.m_encoder = QStringEncoder(QStringConverter::Utf16BE, kFlags);
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        codec.m_bomLength = 3;
        codec.setCharset(QByteArrayLiteral("UTF-8"));
    } else if (ansiName.isEmpty() || isUsableCharset(ansiName)) {
        codec.setCharset(ansiName.isEmpty() ? localeCharset() : ansiName);
    } else {
        // Reading never fails: fall back to the locale's set, but refuse to write in a guess.
        codec.setCharset(localeCharset());
        codec.m_unusable = QStringLiteral("the character set \"%1\" is not available")
                               .arg(QString::fromLatin1(ansiName));
    }
    return codec;
}

void TextCodec::setCharset(const QByteArray &charset)
{
    m_layout = {1, false};
    if (const int codePage = windowsCodePageFor(charset)) {
        m_windows = WindowsCodePage::get(codePage);
        m_name = QStringLiteral("Windows code page %1").arg(codePage);
        return;
    }
    m_name = QString::fromLatin1(charset);
    m_decoder = QStringDecoder(charset.constData(), kFlags);
    m_encoder = QStringEncoder(charset.constData(), kFlags);
}

QString TextCodec::decode(QByteArrayView bytes) const
{
    if (m_windows)
        return m_windows->decode(bytes);
    m_decoder.resetState();
    QString text = m_decoder.decode(bytes);
    m_decoder.resetState();
    return text;
}

std::optional<QByteArray> TextCodec::encode(const QString &text) const
{
    if (!m_unusable.isEmpty() || !text.isValidUtf16())
        return std::nullopt;
    QByteArray bytes;
    bool failed = false;
    if (m_windows) {
        std::optional<QByteArray> encoded = m_windows->encode(text);
        failed = !encoded;
        bytes = encoded.value_or(QByteArray());
    } else {
        m_encoder.resetState();
        bytes = m_encoder.encode(text);
        failed = m_encoder.hasError();
        m_encoder.resetState();
    }
    // A set may map a character it lacks to a look-alike without flagging it; decoding back exposes that.
    if (failed || decode(bytes) != text)
        return std::nullopt;
    return bytes;
}

QString TextCodec::firstUnrepresentable(const QString &text) const
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()
                               && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString one = text.mid(i, len);
        if (!encode(one))
            return one;
        i += len;
    }
    return {};
}

} // namespace exchange::detail
