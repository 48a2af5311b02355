#pragma once
// How the bytes of one INI file map to text: the byte-order mark it starts with (kept as it is)
// and the character set of everything after it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>
#include <optional>

namespace exchange::detail {

class WindowsCodePage;

// Layout of the code units after the byte-order mark.
struct UnitLayout {
    int size = 1;           // bytes per code unit: 1 (ASCII-compatible sets) or 2 (UTF-16)
    bool bigEndian = false; // for size 2
};

class TextCodec {
public:
    // The codec of existing file contents: UTF-16LE, UTF-16BE or UTF-8 when the data begins with
    // that byte-order mark, otherwise the file's no-BOM character set `ansiName` (empty: the locale's).
    static TextCodec forContents(const QByteArray &data, const QByteArray &ansiName);

    TextCodec(TextCodec &&) = default;
    TextCodec &operator=(TextCodec &&) = default;

    qsizetype bomLength() const { return m_bomLength; }
    UnitLayout layout() const { return m_layout; }
    // Name of the character set, for messages ("UTF-16LE", "Windows code page 950", "EUC-KR", ...).
    QString name() const { return m_name; }
    // Empty when texts can be encoded; otherwise why not (the no-BOM set named is unavailable).
    QString unusableReason() const { return m_unusable; }

    // Text of some bytes; invalid bytes become replacement characters, never an error.
    QString decode(QByteArrayView bytes) const;
    // Bytes of a text, or nothing when the character set cannot represent every character of it
    // (checked by the encoder's error state and by decoding the result back).
    std::optional<QByteArray> encode(const QString &text) const;
    // The first character of text that encode() refuses, for messages; empty if none.
    QString firstUnrepresentable(const QString &text) const;

private:
    TextCodec() = default;
    void setCharset(const QByteArray &charset);

    qsizetype m_bomLength = 0;
    UnitLayout m_layout;
    QString m_name;
    QString m_unusable;
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;
    // Set for a Windows code page name: that table instead of the converter of the name.
    std::shared_ptr<const WindowsCodePage> m_windows;
};

// The character set that an empty no-BOM name stands for: the locale's (UTF-8 where the locale
// names plain ASCII or nothing Qt knows).
QByteArray localeCharset();
// Whether the character set is available and ASCII-compatible, so that an INI file can be written in
// it. A Windows code page name counts when its Windows table can be had.
bool isUsableCharset(const QByteArray &name);

} // namespace exchange::detail
