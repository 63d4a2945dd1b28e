/*
 * Classifies a palette as light or dark by its window colour, and builds fixed light and dark
 * palettes from seven base colours each.
 */
#include "platform/Appearance.h"

#include <QColor>

namespace Appearance {

bool isDark(const QPalette& palette) {
    // Light window (236,236,236) has lightness 236/255 ≈ 0.93, so it is not dark; dark window
    // (50,50,50) gives ≈ 0.20, so it is dark.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

namespace {

QPalette makePalette(const QColor& window, const QColor& base, const QColor& alternate, const QColor& text,
                     const QColor& button, const QColor& highlight, const QColor& disabledText) {
    QPalette p;
    // setColor without a group sets the role in every colour group; the Disabled overrides below
    // come afterwards so that they win.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    QColor placeholder = text;
    // setAlphaF replaces the alpha rather than scaling it, so light text at alpha 217 becomes
    // alpha 128.
    placeholder.setAlphaF(0.5);
    p.setColor(QPalette::PlaceholderText, placeholder);
    // Bevel shades derive from the window colour; for the dark window, lighter(150) turns
    // (50,50,50) into (75,75,75).
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(130));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, highlight);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

} // namespace

QPalette lightPalette() {
    return makePalette(QColor(236, 236, 236), Qt::white, QColor(244, 245, 245), QColor(0, 0, 0, 217),
                       QColor(250, 250, 250), QColor(5, 92, 186), QColor(0, 0, 0, 64));
}

QPalette darkPalette() {
    return makePalette(QColor(50, 50, 50), QColor(30, 30, 30), QColor(42, 42, 42), QColor(255, 255, 255, 217),
                       QColor(70, 70, 70), QColor(110, 189, 255), QColor(255, 255, 255, 64));
}

} // namespace Appearance
