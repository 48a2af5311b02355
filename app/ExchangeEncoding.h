#pragma once
// A file without byte-order mark is read and written in the character set [Exchange] Encoding names.
// A name we do not know refuses every write, even ModalResult 2, so an earlier run's ModalResult and
// values would read as this run's: start-up checks the name before the dialog.

#include "exchange/ExchangeFile.h"

#include <QString>

namespace chrome {
class Messages;
}
namespace dialogs {
struct Lookup;
}

namespace app {

// True when the lookup may run. Otherwise the setting and the unknown name have been named (on
// stderr, and in a box when somebody watches the run), the lookup is not to run, and where its
// results carry ModalResult, ModalResult=2 has been written into its section as ASCII, every other
// byte of the file kept.
bool checkExchangeEncoding(const dialogs::Lookup &lookup, const exchange::ExchangeFile &file, const QString &settingsFile,
                           const chrome::Messages &messages, bool unattended);

} // namespace app
