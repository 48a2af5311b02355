#pragma once
// The small scripts the dialogs run in a page, built from the page facts they rely on. A value
// from outside enters a script only as a single-quoted string literal through jsString, so it can
// neither end the literal nor add a statement; ids, selectors and titles are our own fixed texts.

#include "automation/PageFacts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace automation::scripts {

// 'value' with backslash, both quotes, every control character and U+2028/U+2029 escaped.
QString jsString(const QString &value);

// The expression that finds an element or link: document.getElementById('id'),
// document.querySelector('selector'), document.getElementById('scope').querySelector("selector"),
// document.querySelector('[title="title"]').
QString element(const PageItem &item);

// <element>.value='value';
QString setValue(const PageItem &item, const QString &value);
// <element>.checked=true;
QString check(const PageItem &item);
// <element>.click()   (no semicolon: callers add one where theirs has it)
QString click(const PageItem &item);
// <element>.innerText;
QString innerText(const PageItem &item);
// name();
QString call(const PageItem &item);
// name('argument');
QString call(const PageItem &item, const QString &argument);

// Whether the item is there: !!<element>, or typeof name==='function'.
QString exists(const PageItem &item);
// A ready-wait probe: the document has loaded and the item is there.
QString loadedWith(const PageItem &item);

// Scripts longer than one statement are kept as resources, ":/scripts/<name>.js", each one function
// expression that takes every id, selector and function name it needs as arguments (its leading
// comment lines are not sent).
QString resource(const QString &name);
// The resource's function called with the arguments, JavaScript expressions: "(function(a){…})(x)".
QString invoke(const QString &name, const QStringList &arguments);
// A function that finds the item's element when called: function(){return <element>;}
QString finder(const PageItem &item);
// An object of such finders by name, for a resource that reads several things in one look:
// {'name':function(){return <element>;},…}
QString finders(const QList<std::pair<QString, PageItem>> &named);
// A function that tells whether the item is there: function(){return <exists>;}
QString checker(const PageItem &item);
// A function that finds every element a selector item matches (a list, empty when none):
// function(){return document.querySelectorAll('selector');}
QString finderOfAll(const PageItem &item);

} // namespace automation::scripts
