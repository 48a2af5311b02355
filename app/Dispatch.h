#pragma once
// Which dialog a Section value opens.
#include <QString>
#include <functional>

class QDialog;

namespace automation { class Browser; }
namespace dialogs { struct LookupContext; }

namespace app {

using DialogFactory = std::function<QDialog *(automation::Browser *, const dialogs::LookupContext &)>;

struct DispatchEntry {
    const char *section;
    DialogFactory create;
};

// Exact, case-sensitive comparison in table order. Null when the value names no dialog.
const DispatchEntry *findDialog(const QString &section);

} // namespace app
