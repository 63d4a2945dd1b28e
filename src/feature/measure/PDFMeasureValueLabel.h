#pragma once

#include <QLabel>

// The label of the status bar that says the measured value ("8.41 m"). Its
// accessible name is fixed ("测量值"); Qt's own label interface would then
// hide its text from assistive technology, so the interface installed for
// this class keeps the name and gives the text through the text interface
// and as the value (QAccessible::Value), with the description (an area's
// perimeter) as set. setValue() posts a text update, so a screen reader
// hears each new value.
//
// Thread: main thread.
class PDFMeasureValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit PDFMeasureValueLabel(QWidget* parent = nullptr);
    // Shows `text` (empty: nothing) and tells assistive technology.
    void setValue(const QString& text);
};
