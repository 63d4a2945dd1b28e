#pragma once

#include <QString>
#include <optional>

// The number typed into the page field: an optional single leading "+" or "-"
// followed by one or more ASCII digits and nothing else (no spaces), whose
// value fits a signed 64-bit integer. Nothing for any other text, the empty
// text included. Thread: any (pure).
std::optional<qint64> parsePageNumberInput(const QString& text);

// A parsed page number brought into the range of the model's page operations
// without changing where it leads: numbers below 1 stay below 2, numbers beyond
// the int range stay beyond any page count.
int clampPageNumberForModel(qint64 number);
