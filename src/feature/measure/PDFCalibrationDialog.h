#pragma once

#include "feature/measure/PDFMeasuring.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QWidget;

// Asks for the true length between the two points picked for a calibration:
// a number and a unit (毫米, 厘米, 米, 英寸, 英尺, or 英尺-英寸 with separate
// feet and inches). "确定" is enabled once the length is above zero.
//
// Object names: "pdf-calibration-dialog", "-length", "-feet", "-inches",
// "-unit"; every field has a Chinese accessible name.
//
// Thread: main thread.
class PDFCalibrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit PDFCalibrationDialog(QWidget* parent = nullptr);

    // Shows a window-modal dialog over `parent` (deleted when closed) and
    // calls `answer` once: the length and unit after "确定", nothing after
    // "取消" or closing.
    static void ask(QWidget* parent, std::function<void(std::optional<PDFMeasuring::CalibrationAnswer>)> answer);

    // The length typed, in unit() (decimal feet for FootInch); 0 when none.
    double trueLength() const;
    CalibrationUnit unit() const;
    void setUnit(CalibrationUnit unit);

    QDoubleSpinBox* lengthField() const { return m_length; }
    QDoubleSpinBox* feetField() const { return m_feet; }
    QDoubleSpinBox* inchesField() const { return m_inches; }
    QComboBox* unitField() const { return m_unit; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    void refresh();

    QDoubleSpinBox* m_length;
    QDoubleSpinBox* m_feet;
    QDoubleSpinBox* m_inches;
    QLabel* m_lengthLabel;
    QLabel* m_feetLabel;
    QLabel* m_inchesLabel;
    QComboBox* m_unit;
    QDialogButtonBox* m_buttons;
};
