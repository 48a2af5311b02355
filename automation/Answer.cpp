#include "automation/Answer.h"

#include "automation/ResultText.h"

namespace automation {

bool Answer::isNull() const
{
    return gone || text::trimSpacesAndControls(json).compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

QString Answer::text() const { return text::unquote(json); }

} // namespace automation
