#pragma once
// Several elements read in one look (one script, dialogs/scripts/namedValues.js): the page cannot
// redraw between two of them, so a check made on one (the code a panel shows) holds for the others
// read with it.

#include "automation/Answer.h"
#include "automation/PageFacts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace dialogs::look {

using Named = QList<std::pair<QString, automation::PageItem>>;

// What the look reads of each element: its innerText, or a form field's value (checked state).
enum class Of { Text, FieldValue };

QString script(const Named &elements, Of of);

// Each element's answer by its name, as a read of it alone would have answered (null where the
// element is not there). Nothing when the look found no page to read (its document went, or the
// script failed).
std::optional<QHash<QString, automation::Answer>> answers(const Named &elements, const automation::Answer &look);

} // namespace dialogs::look
