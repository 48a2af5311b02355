#pragma once
// A script's value as the engine hands it over (a QVariant built the way JSON.stringify walks a
// value), written back as the JSON text JSON.stringify would write.

#include <QString>

class QVariant;

namespace automation {

QString scriptValueJson(const QVariant &value);

} // namespace automation
