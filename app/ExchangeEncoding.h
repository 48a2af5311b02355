#pragma once
// A file without byte-order mark is read and written in the character set [Exchange] Encoding names.
// A name we do not know refuses every write, even ModalResult 2, so an earlier run's ModalResult and
// values would read as this run's: start-up checks the name before the dialog.

#include "exchange/IniTools.h"

#include <QString>

namespace automation {
class Messages;
}

namespace app {

// True when the lookup of section may run. Otherwise the setting and the unknown name have been
// named (on stderr, and in a box when somebody watches the run), the lookup is not to run, and where
// its results carry ModalResult, ModalResult=2 has been written into its section as ASCII, every
// other byte of the file kept.
bool checkExchangeEncoding(const QString &section, const exchange::ExchangeFile &file, const QString &settingsFile,
                           const automation::Messages &messages);

} // namespace app
