/*
 * A sidebar list of the measuring's measurements, with copy, delete and reset-calibration buttons.
 * refresh() rebuilds the rows from the measurement list only when their texts differ, then copies
 * the measuring's selected index into the current row and enables each button. It runs on the
 * list's changed signal and on the selection and calibration signals. Every user action is
 * forwarded to the measuring, and each forward first checks the weak pointer, which reads as null
 * once the measuring is gone.
 */
#include "feature/measure/PDFMeasurePanel.h"

#include "feature/measure/PDFMeasureTexts.h"
#include "feature/measure/PDFMeasuring.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The item's page is zero-based and shown one-based. rowText both builds a row and is compared
// against it in refresh, so a changed value text also rebuilds the rows.
QString rowText(const PDFMeasurement& item) {
    QString value = item.valueText;
    if (!item.perimeterText.isEmpty())
        value += QStringLiteral("（") + PDFMeasureTexts::perimeter(item.perimeterText) + QStringLiteral("）");
    return PDFMeasurement::kindText(item.kind) + QStringLiteral("  ") + value + QStringLiteral("  ") +
           PDFMeasureTexts::pageNumber(item.page + 1);
}

QPushButton* makeButton(const QString& text, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    return button;
}

} // namespace

PDFMeasurePanel::PDFMeasurePanel(PDFMeasuring* measuring, QWidget* parent)
    : QWidget(parent), m_measuring(measuring) {
    setObjectName(QStringLiteral("pdf-measure-panel"));
    setAccessibleName(PDFMeasureTexts::panelTitle());
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("pdf-measure-list"));
    m_list->setAccessibleName(PDFMeasureTexts::panelListName());
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setWordWrap(true);
    m_list->installEventFilter(this);
    m_copy = makeButton(PDFMeasureTexts::copyButton(), QStringLiteral("pdf-measure-copy"));
    m_delete = makeButton(PDFMeasureTexts::deleteButton(), QStringLiteral("pdf-measure-delete"));
    m_reset = makeButton(PDFMeasureTexts::resetCalibrationButton(), QStringLiteral("pdf-measure-reset-calibration"));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_reset);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_measuring)
            m_measuring->copyMeasurements();
    });
    connect(m_delete, &QPushButton::clicked, this, &PDFMeasurePanel::removeSelected);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_measuring)
            m_measuring->resetCalibration();
    });
    // setCurrentRow inside refresh also fires this signal; m_refreshing then stops showMeasurement
    // from panning the view, and the nested refresh() returns at once. A row the user picks goes
    // to showMeasurement, whose selection signal refreshes again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_refreshing && m_measuring && row >= 0)
            m_measuring->showMeasurement(row);
        refresh();
    });
    if (measuring) {
        connect(&measuring->measurements(), &MeasurementList::changed, this, &PDFMeasurePanel::refresh);
        connect(measuring, &PDFMeasuring::selectedMeasurementChanged, this, &PDFMeasurePanel::refresh);
        connect(measuring, &PDFMeasuring::calibrationChanged, this, &PDFMeasurePanel::refresh);
    }
    refresh();
}

void PDFMeasurePanel::refresh() {
    if (m_refreshing)
        return;
    // Set for the whole refresh so that the signals it triggers on the list do not start a second
    // refresh.
    m_refreshing = true;
    const int count = m_measuring ? m_measuring->measurements().count() : 0;
    // Rows are rebuilt only when the list changed; selection follows the measuring.
    bool same = m_list->count() == count;
    for (int i = 0; same && i < count; ++i)
        same = m_list->item(i)->text() == rowText(m_measuring->measurements().at(i));
    if (!same) {
        // Clearing drops the current row; the selection step below puts it back from the
        // measuring.
        m_list->clear();
        for (int i = 0; i < count; ++i)
            m_list->addItem(rowText(m_measuring->measurements().at(i)));
    }
    // -1 when nothing is selected or the measuring is gone; setCurrentRow(-1) then leaves no
    // current row.
    const int selected = m_measuring ? m_measuring->selectedMeasurement() : -1;
    if (m_list->currentRow() != selected)
        m_list->setCurrentRow(selected);
    m_list->setToolTip(count == 0 ? PDFMeasureTexts::emptyPanel() : QString());
    m_copy->setEnabled(count > 0);
    // The Delete button follows the selection that was just copied into the list, so it is enabled
    // only while a row is current.
    m_delete->setEnabled(selected >= 0);
    m_reset->setEnabled(m_measuring && m_measuring->hasCalibration());
    m_refreshing = false;
}

void PDFMeasurePanel::removeSelected() {
    if (!m_measuring)
        return;
    // The current row equals the measuring's selected index, because refresh keeps the two in
    // step.
    const int row = m_list->currentRow();
    if (row >= 0)
        m_measuring->removeMeasurement(row);
}

bool PDFMeasurePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Delete and Backspace both remove the selected row, and returning true consumes the key.
        // Other keys and events go on to QWidget.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            removeSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
