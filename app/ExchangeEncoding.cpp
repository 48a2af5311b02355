#include "app/ExchangeEncoding.h"

#include "chrome/Messages.h"
#include "dialogs/Lookup.h"

#include <QDir>

namespace app {

bool checkExchangeEncoding(const dialogs::Lookup &lookup, const exchange::ExchangeFile &file, const QString &settingsFile,
                           const chrome::Messages &messages, bool unattended)
{
    const QString &section = lookup.section;
    const QByteArray unknown = file.unknownEncoding();
    if (unknown.isEmpty())
        return true;
    QString text = QStringLiteral("[Exchange] Encoding=%1 in %2 names no character set this tool knows, and the "
                                  "exchange file %3 has no byte-order mark to go by: the lookup %4 did not run.")
                       .arg(QString::fromLatin1(unknown),
                            settingsFile.isEmpty() ? QStringLiteral("settings.ini") : QDir::toNativeSeparators(settingsFile),
                            QDir::toNativeSeparators(file.path()), section);
    if (lookup.carriesModalResult) {
        try {
            exchange::writeAsciiValue(file.path(), section, QStringLiteral("ModalResult"), QStringLiteral("2"));
            text += QStringLiteral(" ModalResult=2 was written into [%1].").arg(section);
        } catch (const exchange::WriteError &error) {
            text += QLatin1Char(' ') + chrome::withFullStop(error.message());
        }
    } else {
        text += QStringLiteral(" Nothing was written.");
    }
    text += QStringLiteral(" Name a character set such as CP950 or UTF-8, or leave Encoding empty for the locale's.");
    messages.note(text);
    if (!unattended)
        messages.show(nullptr, chrome::MessageIcon::Error, text);
    return false;
}

} // namespace app
