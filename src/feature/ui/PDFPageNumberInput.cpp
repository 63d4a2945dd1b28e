/*
 * Parses hand-typed page numbers with overflow checks, and narrows them to int without moving them
 * across the page range.
 */
#include "feature/ui/PDFPageNumberInput.h"

#include <limits>

std::optional<qint64> parsePageNumberInput(const QString& text) {
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        index = 1;
    }
    // A lone sign, like empty text, has no digits.
    if (index >= text.size())
        return std::nullopt;
    // Accumulated as a negative magnitude so that the smallest 64-bit value parses too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; index < text.size(); ++index) {
        const char16_t c = text.at(index).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Rejects the digit when value * 10 - digit would fall below the 64-bit minimum, which is
        // checked before multiplying.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum's positive counterpart is one past the maximum, so without a minus sign it is
    // refused.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

int clampPageNumberForModel(qint64 number) {
    // Saturates rather than wraps: 5,000,000,000 becomes the int maximum, and -5,000,000,000 the
    // int minimum.
    if (number < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (number > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(number);
}
