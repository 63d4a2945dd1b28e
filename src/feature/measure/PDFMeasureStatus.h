#pragma once

#include <QPointer>
#include <QWidget>

class PDFMeasuring;
class PDFMeasureValueLabel;
class QLabel;

// The measuring part of the status bar, shown while a tool is active or a
// result is there: the scale under the pointer ("比例 1:100", or why paper
// units are used), the snap target ("端点"…), a remark ("捕捉已限于部分图形",
// the calibration prompt) and the value. The value label's accessible name
// is "测量值" and its text the value with its unit (an area's perimeter is its
// accessible description), so a screen reader reads it as it changes.
//
// Object names: "pdf-measure-status", "pdf-measure-scale", "pdf-measure-snap",
// "pdf-measure-notice", "pdf-measure-value", "pdf-measure-detail".
//
// Thread: main thread. The measuring is held weakly.
class PDFMeasureStatus : public QWidget {
    Q_OBJECT
public:
    explicit PDFMeasureStatus(PDFMeasuring* measuring, QWidget* parent = nullptr);

    QLabel* scaleLabel() const { return m_scale; }
    QLabel* snapLabel() const { return m_snap; }
    QLabel* noticeLabel() const { return m_notice; }
    QLabel* valueLabel() const;
    // An area's perimeter ("周长 28.70 m").
    QLabel* detailLabel() const { return m_detail; }

    void refresh();

private:
    QPointer<PDFMeasuring> m_measuring;
    QLabel* m_scale;
    QLabel* m_snap;
    QLabel* m_notice;
    PDFMeasureValueLabel* m_value;
    QLabel* m_detail;
};
