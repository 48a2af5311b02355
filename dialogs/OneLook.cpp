#include "dialogs/OneLook.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"

namespace dialogs::look {

QString script(const Named &elements, Of of)
{
    return automation::scripts::invoke(QStringLiteral("namedValues"),
                                       {automation::scripts::finders(elements),
                                        of == Of::FieldValue ? QStringLiteral("true") : QStringLiteral("false")});
}

std::optional<QHash<QString, automation::Answer>> answers(const Named &elements, const automation::Answer &look)
{
    if (look.isGone())
        return std::nullopt;
    const std::optional<QHash<QString, QString>> fields = automation::text::objectFields(look.json);
    if (!fields)
        return std::nullopt;
    QHash<QString, automation::Answer> out;
    for (const auto &element : elements)
        out.insert(element.first, automation::Answer::value(fields->value(element.first, QStringLiteral("null"))));
    return out;
}

} // namespace dialogs::look
