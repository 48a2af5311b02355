#include "exchange/ExchangeFile.h"

#include "exchange/IniFile.h"
#include "exchange/WholeNumber.h"

namespace exchange {

Binding bind(const QString &key, QString *field)
{
    return {key, [field](const QString &value) { *field = value; }};
}

Binding bindFlag(const QString &key, bool *field, const QString &on)
{
    return {key, [field, on](const QString &value) { *field = value == on; }};
}

Binding bindNumber(const QString &key, int *field)
{
    return {key, [field](const QString &value) { *field = wholeNumber(value); }};
}

void ExchangeFile::read(const QString &section, const Bindings &bindings) const
{
    const QList<detail::IniEntry> entries = detail::readSectionEntries(m_path, section, m_ansiEncoding);
    for (const Binding &binding : bindings)
        binding.store(detail::findValue(entries, binding.key).value_or(QString()));
}

QString ExchangeFile::value(const QString &section, const QString &key) const
{
    return detail::findValue(detail::readSectionEntries(m_path, section, m_ansiEncoding), key).value_or(QString());
}

} // namespace exchange
