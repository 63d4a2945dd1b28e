#pragma once

#include "feature/ui/PDFKeyboardFocusButton.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <functional>
#include <optional>

// A toolbar button: an optional symbol and an optional short label on a
// rounded face (radius 7, 28 high) whose fill and outline follow the prominent,
// enabled and hover states (buttonBackground / buttonStroke). title is the
// accessible name and is never drawn; helpText is the tool tip; identifier the
// objectName. Its enabled state is the widget's effective one, so a button
// inside a disabled parent is dimmed to 38 % and does not react.
//
// Thread: main thread. The action runs on click, after clicked() is emitted.
class PDFToolbarButton : public PDFKeyboardFocusButton {
    Q_OBJECT
public:
    PDFToolbarButton(const QString& title, const std::optional<QString>& systemImage,
                     const std::optional<QString>& label, const QString& helpText, const QString& identifier,
                     bool isProminent, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    std::optional<QString> systemImage() const { return m_systemImage; }
    std::optional<QString> label() const { return m_label; }
    QString helpText() const { return m_helpText; }
    QString identifier() const { return m_identifier; }
    bool isProminent() const { return m_isProminent; }
    bool isHovered() const { return m_isHovered; }

    // The tool tip follows the shortcut configuration, so views update it on refresh.
    void setHelpText(const QString& helpText);

    // Colours of the face for a state (palette: the appearance in force).
    static QColor buttonBackground(bool isProminent, bool isEnabled, bool isHovered,
                                   const QPalette& appearance);
    static QColor buttonStroke(bool isProminent, bool isEnabled, bool isHovered, const QPalette& appearance);
    QColor buttonBackground() const;
    QColor buttonStroke() const;

    // The font of the face: 12, semibold with a label, medium without.
    QFont faceFont() const;
    // Horizontal padding: 9 with a label, 7 without.
    int horizontalPadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QString m_title;
    std::optional<QString> m_systemImage;
    std::optional<QString> m_label;
    QString m_helpText;
    QString m_identifier;
    bool m_isProminent = false;
    std::function<void()> m_action;
    bool m_isHovered = false;
};
