/*
 * Builds the calibration dialog, with a unit combo filled from kUnits. It shows one length field,
 * or separate feet and inches fields when the unit is FootInch. refresh() runs on each field or
 * unit change: it shows the fields the unit needs and enables OK only while trueLength() is above
 * zero. ask() is the entry point that creates a self-deleting dialog, opens it without blocking,
 * and reports the answer once through the callback.
 */
#include "feature/measure/PDFCalibrationDialog.h"

#include "feature/measure/PDFMeasureTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One unit combo entry: the enum value, stored as the item's data, and its UTF-8 label.
struct UnitRow {
    CalibrationUnit unit;
    const char* text;
};

// The order here is the combo's order. unit() and setUnit() go through the stored data, not the
// item position.
const UnitRow kUnits[] = {
    {CalibrationUnit::Millimetre, "毫米（mm）"}, {CalibrationUnit::Centimetre, "厘米（cm）"},
    {CalibrationUnit::Metre, "米（m）"},         {CalibrationUnit::Inch, "英寸（in）"},
    {CalibrationUnit::Foot, "英尺（ft）"},       {CalibrationUnit::FootInch, "英尺-英寸（ft-in）"},
};

// Each spin box starts at 0 within 0…maximum with four decimals. It is created without a parent
// and becomes owned by the dialog once the form layout is installed.
QDoubleSpinBox* makeNumberField(const QString& name, const QString& accessibleName, double maximum) {
    auto* field = new QDoubleSpinBox;
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->setRange(0, maximum);
    field->setDecimals(4);
    field->setValue(0);
    return field;
}

} // namespace

PDFCalibrationDialog::PDFCalibrationDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pdf-calibration-dialog"));
    setWindowTitle(PDFMeasureTexts::dialogTitle());
    setAccessibleName(PDFMeasureTexts::dialogTitle());

    m_length = makeNumberField(QStringLiteral("pdf-calibration-length"), PDFMeasureTexts::lengthLabel(), 1e9);
    m_feet = makeNumberField(QStringLiteral("pdf-calibration-feet"), PDFMeasureTexts::feetLabel(), 1e9);
    // Whole feet only; the inches field carries the fraction.
    m_feet->setDecimals(0);
    // Capped just below 12, so a whole foot must go in the feet field.
    m_inches = makeNumberField(QStringLiteral("pdf-calibration-inches"), PDFMeasureTexts::inchesLabel(), 11.9999);
    m_unit = new QComboBox;
    m_unit->setObjectName(QStringLiteral("pdf-calibration-unit"));
    m_unit->setAccessibleName(PDFMeasureTexts::unitLabel());
    for (const UnitRow& row : kUnits)
        m_unit->addItem(QString::fromUtf8(row.text), int(row.unit));
    // Called before any signal is connected, because refresh() uses the labels and buttons, which
    // do not exist yet at this point.
    setUnit(CalibrationUnit::Metre);

    m_lengthLabel = new QLabel(PDFMeasureTexts::lengthLabel());
    m_lengthLabel->setBuddy(m_length);
    m_feetLabel = new QLabel(PDFMeasureTexts::feetLabel());
    m_feetLabel->setBuddy(m_feet);
    m_inchesLabel = new QLabel(PDFMeasureTexts::inchesLabel());
    m_inchesLabel->setBuddy(m_inches);
    auto* unitLabel = new QLabel(PDFMeasureTexts::unitLabel());
    unitLabel->setBuddy(m_unit);

    auto* form = new QFormLayout;
    form->addRow(m_lengthLabel, m_length);
    form->addRow(m_feetLabel, m_feet);
    form->addRow(m_inchesLabel, m_inches);
    form->addRow(unitLabel, m_unit);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->button(QDialogButtonBox::Ok)->setText(PDFMeasureTexts::ok());
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("pdf-calibration-ok"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(PDFMeasureTexts::cancel());
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("pdf-calibration-cancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(PDFMeasureTexts::dialogPrompt()));
    layout->addLayout(form);
    layout->addWidget(m_buttons);

    // Connected only now that every widget exists; the explicit refresh() below sets the first
    // visibility and OK state.
    for (QDoubleSpinBox* field : {m_length, m_feet, m_inches})
        connect(field, &QDoubleSpinBox::valueChanged, this, &PDFCalibrationDialog::refresh);
    connect(m_unit, &QComboBox::currentIndexChanged, this, &PDFCalibrationDialog::refresh);
    refresh();
}

void PDFCalibrationDialog::ask(QWidget* parent,
                               std::function<void(std::optional<PDFMeasuring::CalibrationAnswer>)> answer) {
    // Parented to the top-level window rather than to the given widget. Without a parent, the
    // dialog is application modal instead of window modal.
    auto* dialog = new PDFCalibrationDialog(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The shared flag ignores any finished emission after the first, so answer runs at most once.
    auto answered = std::make_shared<bool>(false);
    // The dialog is the connection's context, so the connection goes away when WA_DeleteOnClose
    // deletes the dialog.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer, answered](int result) {
        if (*answered)
            return;
        *answered = true;
        // The length is checked again: only an accepted dialog with a length above zero gives an
        // answer. Any other outcome gives nullopt.
        if (result == QDialog::Accepted && dialog->trueLength() > 0)
            answer(PDFMeasuring::CalibrationAnswer{dialog->trueLength(), dialog->unit()});
        else
            answer(std::nullopt);
    });
    // open() returns at once; the answer arrives later, through finished.
    dialog->open();
    dialog->m_length->setFocus();
}

double PDFCalibrationDialog::trueLength() const {
    // Gives decimal feet: 12 ft 6 in yields 12 + 6 / 12 = 12.5.
    if (unit() == CalibrationUnit::FootInch)
        return m_feet->value() + m_inches->value() / 12.0;
    return m_length->value();
}

CalibrationUnit PDFCalibrationDialog::unit() const {
    // Converts the current item's stored int back to the enum.
    return CalibrationUnit(m_unit->currentData().toInt());
}

void PDFCalibrationDialog::setUnit(CalibrationUnit unit) {
    // findData gives -1 for a unit not in kUnits, and that index leaves no item selected.
    m_unit->setCurrentIndex(m_unit->findData(int(unit)));
}

void PDFCalibrationDialog::refresh() {
    const bool feetAndInches = unit() == CalibrationUnit::FootInch;
    m_length->setVisible(!feetAndInches);
    m_lengthLabel->setVisible(!feetAndInches);
    m_feet->setVisible(feetAndInches);
    m_feetLabel->setVisible(feetAndInches);
    m_inches->setVisible(feetAndInches);
    m_inchesLabel->setVisible(feetAndInches);
    // Skipped when the box has no OK button.
    if (QPushButton* ok = m_buttons->button(QDialogButtonBox::Ok))
        ok->setEnabled(trueLength() > 0);
}
