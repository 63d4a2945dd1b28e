/*
 * A status-bar strip of labels fed entirely from PDFMeasuring. On each statusChanged or
 * toolChanged, refresh() reads the scale, snap, notice, value and detail texts. A label is shown
 * only while its text is non-empty. The value goes through PDFMeasureValueLabel::setValue so
 * assistive technology hears of changes. The whole strip hides when no tool is active and there is
 * neither a value nor a notice.
 */
#include "feature/measure/PDFMeasureStatus.h"

#include "feature/measure/PDFMeasureTexts.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/measure/PDFMeasureValueLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel* makeLabel(const QString& name, const QString& accessibleName) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// setText runs only on a real change. An empty text hides the label, so it takes no room in the
// layout.
void setShown(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

PDFMeasureStatus::PDFMeasureStatus(PDFMeasuring* measuring, QWidget* parent)
    : QWidget(parent), m_measuring(measuring) {
    setObjectName(QStringLiteral("pdf-measure-status"));
    m_scale = makeLabel(QStringLiteral("pdf-measure-scale"), PDFMeasureTexts::scaleLabelName());
    m_snap = makeLabel(QStringLiteral("pdf-measure-snap"), PDFMeasureTexts::snapLabelName());
    m_notice = makeLabel(QStringLiteral("pdf-measure-notice"), QStringLiteral("测量提示"));
    m_value = new PDFMeasureValueLabel;
    m_value->setObjectName(QStringLiteral("pdf-measure-value"));
    m_value->setAccessibleName(PDFMeasureTexts::valueLabelName());
    m_detail = makeLabel(QStringLiteral("pdf-measure-detail"), QStringLiteral("周长"));
    QFont bold = m_value->font();
    bold.setBold(true);
    m_value->setFont(bold);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_notice);
    layout->addWidget(m_scale);
    layout->addWidget(m_snap);
    layout->addWidget(m_value);
    layout->addWidget(m_detail);
    if (measuring) {
        connect(measuring, &PDFMeasuring::statusChanged, this, &PDFMeasureStatus::refresh);
        connect(measuring, &PDFMeasuring::toolChanged, this, &PDFMeasureStatus::refresh);
    }
    refresh();
}

void PDFMeasureStatus::refresh() {
    // Scale and snap only mean something while a tool is active. The notice and value are read
    // even with no tool, so a remark such as the copy count or the last result stays visible.
    const bool active = m_measuring && m_measuring->tool() != PDFMeasuring::Tool::None;
    setShown(m_scale, active ? m_measuring->scaleText() : QString());
    setShown(m_snap, active ? m_measuring->snapText() : QString());
    setShown(m_notice, m_measuring ? m_measuring->noticeText() : QString());
    const QString value = m_measuring ? m_measuring->valueText() : QString();
    m_value->setValue(value);
    m_value->setVisible(!value.isEmpty());
    const QString detail = m_measuring ? m_measuring->valueDetailText() : QString();
    // The perimeter is given twice: as the value's accessible description, and in its own label.
    // The label is hidden when there is no value.
    m_value->setAccessibleDescription(detail);
    setShown(m_detail, value.isEmpty() ? QString() : detail);
    // Reads the notice label after setShown above has updated it, so the check uses the current
    // remark.
    setVisible(active || !value.isEmpty() || !m_notice->text().isEmpty());
}

QLabel* PDFMeasureStatus::valueLabel() const {
    return m_value;
}
