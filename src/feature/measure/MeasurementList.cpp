/*
 * Keeps a window's measurements in a list and emits changed() after each call that alters the
 * list. Calls that change nothing stay silent: an out-of-range index, clearing an empty list, or
 * no page dropped. copyText() turns the list into tab-separated lines built from kindText() and
 * numberText().
 */
#include "feature/measure/MeasurementList.h"

#include "feature/measure/PDFMeasureTexts.h"

QString PDFMeasurement::kindText(Kind kind) {
    switch (kind) {
    case Kind::Distance:
        return PDFMeasureTexts::distanceKind();
    case Kind::Polyline:
        return PDFMeasureTexts::polylineKind();
    case Kind::Area:
        return PDFMeasureTexts::areaKind();
    }
    // Reached only for a value outside the three kinds, and gives an empty text.
    return {};
}

QString PDFMeasurement::numberText() const {
    // For example, valueText "8.41 m" with unit "m" has its suffix " m" removed, giving "8.41".
    // The empty-unit guard keeps a lone space from being taken as the suffix.
    const QString suffix = QLatin1Char(' ') + unit;
    if (!unit.isEmpty() && valueText.endsWith(suffix))
        return valueText.left(valueText.size() - suffix.size());
    return valueText;
}

MeasurementList::MeasurementList(QObject* parent) : QObject(parent) {}

int MeasurementList::add(PDFMeasurement measurement) {
    m_items.append(std::move(measurement));
    emit changed();
    // The new item is last, so its index is the size less one: the first add returns 0.
    return int(m_items.size()) - 1;
}

void MeasurementList::removeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    emit changed();
}

void MeasurementList::replace(int index, PDFMeasurement measurement) {
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = std::move(measurement);
    emit changed();
}

void MeasurementList::clear() {
    if (m_items.isEmpty())
        return;
    m_items.clear();
    emit changed();
}

void MeasurementList::keepPagesBelow(int pageCount) {
    const qsizetype removed =
        m_items.removeIf([pageCount](const PDFMeasurement& item) { return item.page >= pageCount; });
    if (removed > 0)
        emit changed();
}

QString MeasurementList::copyText() const {
    QString text;
    for (const PDFMeasurement& item : m_items) {
        text += PDFMeasurement::kindText(item.kind) + QLatin1Char('\t') + item.numberText() + QLatin1Char('\t') +
                item.unit + QLatin1Char('\t') + QString::number(item.page + 1) + QLatin1Char('\n');
    }
    return text;
}
