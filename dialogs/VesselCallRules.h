#pragma once
// Which vessel call the registration page shows, against the one the lookup asks for. The page
// may still show an earlier query's call in its panels (the outside page opens so, and keeps it
// until its own query answers): its values are taken only from a panel that shows the asked call.

#include <QString>

#include <optional>

namespace dialogs::vessel {

enum class AskedBy { RegCode, ShipName };

// A call as asked for, or as a result panel shows it (texts as the page shows them, escapes
// decoded). voyage is the page's voyageFlightNo, which a ship-name search fills.
struct Call {
    QString regCode;
    QString shipName;
    QString voyage;
};

struct Asked {
    AskedBy by = AskedBy::RegCode;
    Call call;
};

// The call the caller's parameters ask for: by registration code when one is given (it wins over
// ship name and voyage), else by ship name when one is given; none otherwise (the user queries by
// hand).
std::optional<Asked> askedByParameters(const QString &regCode, const QString &shipName, const QString &voyage);

// What the page's query form asks for when the user queries by hand: by ship name when that mode
// is checked and a name is typed, by registration code when one is typed; none otherwise.
struct Form {
    bool byShipName = false;
    Call call;
};
std::optional<Asked> askedByForm(const Form &form);

// Whether the shown call is the asked one: by registration code its code; by ship name its name
// and its voyage (where one was asked for); each compared without blanks, letter case and
// full-width forms. Nothing asked (an empty code or name) is never shown.
bool showsAskedCall(const Asked &asked, const Call &shown);

// What the box says when it does not: the asked call and what the page shows instead.
QString notShownMessage(const std::optional<Asked> &asked, const Call &shown);

} // namespace dialogs::vessel
