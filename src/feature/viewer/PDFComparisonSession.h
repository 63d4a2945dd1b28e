#pragma once

#include "platform/compare/CompareTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class BlueprintPDFView;
class PDFDocumentWatcher;
class PdfDocument;
class RevisionComparison;

// One comparison of the document a window shows (SHOWN, the newer revision)
// with another revision of it (OTHER: a file the user picked, or the version
// a reload replaced): holds the other document open, runs the computation
// (RevisionComparison) and keeps what the bar, the "变化" list and the drawing
// view show: the mode, the changed regions in list order (page, then top to
// bottom, then left to right), the current region, progress.
//
// Drawing: while active, the view draws both revisions (PdfView::setComparison)
// in the chosen mode, each computed page with its alignment, and the regions
// as marks. Ending (end(), Esc, "结束对比", another document) cancels the
// computation, gives the view back its plain tiles and lets go of the other
// document.
//
// The other file is watched while compared: when another file is put at its
// path or it goes, the status says so and what was computed stays shown (the
// document keeps its own open file, so every page is still the version that
// was compared). When the file itself is rewritten in place, the document
// would read the new bytes: the comparison ends, and the status says why.
//
// Thread: main thread. Owned by the viewer model; the view is held weakly.
class PDFComparisonSession : public QObject {
    Q_OBJECT
public:
    enum class Mode { Overlay, ShownOnly, OtherOnly };

    explicit PDFComparisonSession(QObject* parent = nullptr);
    ~PDFComparisonSession() override;

    // Starts comparing (ending any comparison before). `otherLocation` is the
    // other file (watched), or empty for a version held in memory.
    void start(BlueprintPDFView* view, std::shared_ptr<PdfDocument> shown, std::shared_ptr<PdfDocument> other,
               const QString& shownName, const QString& otherName, const QUrl& otherLocation,
               bool withPreviousVersion);
    // Ends the comparison (cancels the computation); nothing when inactive.
    // `announce`: the status says "已结束对比".
    void end(bool announce = true);

    bool isActive() const { return m_comparison != nullptr; }
    bool comparesWithPreviousVersion() const { return isActive() && m_withPreviousVersion; }
    std::shared_ptr<PdfDocument> shownDocument() const { return m_shown; }
    std::shared_ptr<PdfDocument> otherDocument() const { return m_other; }
    QString shownName() const { return m_shownName; }
    QString otherName() const { return m_otherName; }
    QUrl otherLocation() const { return m_otherLocation; }
    // "当前：{shown}　对比：{other}"
    QString filesText() const;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // The changed regions found so far, in list order.
    const QList<ChangedRegion>& regions() const { return m_regions; }
    // Index into regions() of the region last gone to, or -1.
    int currentIndex() const { return m_current; }
    // "变化 {i} / {n}" (i is 0 before the first step).
    QString counterText() const;
    bool canGoToPrevious() const { return m_current > 0; }
    bool canGoToNext() const { return m_current + 1 < int(m_regions.size()); }
    void goToPrevious();
    void goToNext();
    // Zooms the view to region `index` and makes it the current one.
    void goToRegion(int index);

    // The alignment of the view's current page as the engine describes it
    // (empty while the page is not compared yet).
    QString alignmentText() const;
    // "没有变化" when the view's current page was compared and nothing changed
    // on it; empty otherwise.
    QString pageStateText() const;
    // Uses a manual alignment for `page` (two point pairs in page space);
    // false when the points do not define one.
    bool alignManually(int page, QPointF new1, QPointF new2, QPointF old1, QPointF old2);
    // The alignment page `page` is drawn with now (other page space → shown page space).
    QTransform alignmentTransform(int page) const;

    bool isFinished() const;
    int pagesDone() const;
    int pageCount() const;
    // One line per region (PDFComparisonTexts::regionLine).
    QString regionLine(int index) const;
    // The list as plain text: a heading, then one line per region.
    QString listText() const;

signals:
    // Anything the bar or the list shows may have changed.
    void changed();
    // The regions (and with them the list) changed.
    void regionsChanged();
    void currentIndexChanged();
    // A status sentence for the window's status line.
    void status(const QString& text);
    void activeChanged();
    // The comparison ended (end()); `withPreviousVersion`: it compared with
    // the version a reload replaced.
    void ended(bool withPreviousVersion);

private:
    void pageCompared(int page);
    void progressed(int done, int total);
    void computationFinished();
    void otherFileMoved();
    void applyMode();
    void rebuildRegions();
    void updateMarks();
    int viewPage() const;

    QPointer<BlueprintPDFView> m_view;
    std::shared_ptr<PdfDocument> m_shown;
    std::shared_ptr<PdfDocument> m_other;
    QString m_shownName;
    QString m_otherName;
    QUrl m_otherLocation;
    bool m_withPreviousVersion = false;
    RevisionComparison* m_comparison = nullptr; // child while active
    std::unique_ptr<PDFDocumentWatcher> m_watcher;
    Mode m_mode = Mode::Overlay;
    QList<ChangedRegion> m_regions;
    int m_current = -1;
};
