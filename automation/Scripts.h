#pragma once
// The small scripts the dialogs run in a page. A value from outside enters a script only as a
// single-quoted string literal through jsString, so it can neither end the literal nor add a
// statement.

#include <QString>

namespace automation::scripts {

// 'value' with backslash, both quotes, every control character and U+2028/U+2029 escaped.
QString jsString(const QString &value);

// document.getElementById('id').value='value';
QString setValueById(const QString &id, const QString &value);
// document.getElementById('id').checked=true;
QString checkById(const QString &id);
// document.getElementById('id').click();
QString clickById(const QString &id);
// document.querySelector('[title="title"]').click()
QString clickByTitle(const QString &title);
// document.getElementById('id').innerText;
QString innerTextById(const QString &id);

} // namespace automation::scripts
