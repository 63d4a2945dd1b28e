#pragma once

#include <QPointer>
#include <QWidget>

class PDFMeasuring;
class QListWidget;
class QPushButton;

// The "测量结果" tab of the sidebar: every measurement of the window, one row
// each ("{kind}  {value}  第 {page} 页", an area with its perimeter), in the
// order taken. Selecting a row shows that measurement on the drawing; Delete
// (or "删除") removes the selected one; "复制" copies the list as
// tab-separated text (MeasurementList::copyText) through the measuring's
// pasteboard; "重置校准" forgets the calibrations of the file shown.
//
// Object names: "pdf-measure-panel", "pdf-measure-list", "pdf-measure-copy",
// "pdf-measure-delete", "pdf-measure-reset-calibration".
//
// Thread: main thread. The measuring is held weakly.
class PDFMeasurePanel : public QWidget {
    Q_OBJECT
public:
    explicit PDFMeasurePanel(PDFMeasuring* measuring, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* resetCalibrationButton() const { return m_reset; }

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeSelected();

    QPointer<PDFMeasuring> m_measuring;
    QListWidget* m_list;
    QPushButton* m_copy;
    QPushButton* m_delete;
    QPushButton* m_reset;
    bool m_refreshing = false;
};
