/*
 * Compares the shown document with another version by driving a RevisionComparison engine and
 * reflecting its results in the drawing view. start() ends any earlier session, connects the
 * engine's page, progress and finish signals, and watches the other file when it has a location.
 * It then puts the view into overlay mode and starts the engine from the page on screen. As each
 * page is compared, its alignment goes to the view and the list of changed regions is rebuilt from
 * every page that is no longer pending, keeping the current region by page and rectangle.
 * Navigation zooms the view to one region at a time, and end() cancels the engine and restores the
 * view.
 */
#include "feature/viewer/PDFComparisonSession.h"

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFComparisonTexts.h"
#include "feature/viewer/PDFDocumentWatcher.h"
#include "platform/FileAccess.h"
#include "platform/compare/RevisionComparison.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFile.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/TileComparison.h"

#include <algorithm>

namespace {

// Where a region lies on its page, in words a reader uses: a 3 × 3 grid.
QString areaName(const QRectF& page, const QRectF& region) {
    // A page box that is invalid or has no area puts every region in the middle cell (中).
    if (!page.isValid() || page.width() <= 0 || page.height() <= 0)
        return QStringLiteral("中");
    const QPointF c = region.center();
    // Example: a page 600 wide with a centre at x 450 gives 2.25, which is column 2 (right). The
    // clamp keeps a centre on or past an edge, such as x 600 → 3, inside the grid.
    const int col = std::clamp(int((c.x() - page.left()) / page.width() * 3), 0, 2);
    const int row = std::clamp(int((c.y() - page.top()) / page.height() * 3), 0, 2);
    static const char16_t* const names[3][3] = {{u"左上", u"上", u"右上"}, {u"左", u"中", u"右"},
                                                {u"左下", u"下", u"右下"}};
    return QString::fromUtf16(names[row][col]);
}

// A changed region goes to the drawing no larger than this (the view's scale,
// 1.0 = 100 %): a tiny edit is shown at 400 %, not at 800 %.
constexpr double kMaximumStepScale = 4.0;

} // namespace

PDFComparisonSession::PDFComparisonSession(QObject* parent) : QObject(parent) {}

// Ends quietly, with no status text. The change signals are still emitted if a session was
// running.
PDFComparisonSession::~PDFComparisonSession() {
    end(false);
}

void PDFComparisonSession::start(BlueprintPDFView* view, std::shared_ptr<PdfDocument> shown,
                                 std::shared_ptr<PdfDocument> other, const QString& shownName,
                                 const QString& otherName, const QUrl& otherLocation, bool withPreviousVersion) {
    // Any earlier session ends first and quietly. If any argument is null, the method returns with
    // no session active.
    end(false);
    if (!view || !shown || !other)
        return;
    m_view = view;
    m_shown = std::move(shown);
    m_other = std::move(other);
    m_shownName = shownName;
    m_otherName = otherName;
    m_otherLocation = otherLocation;
    m_withPreviousVersion = withPreviousVersion;
    m_mode = Mode::Overlay;
    m_regions.clear();
    m_current = -1;

    // The engine is a child of the session; end() detaches it and deletes it later.
    m_comparison = new RevisionComparison(m_shown, m_other, this);
    // A page the view has recorded is not recorded (and held) a second time.
    m_comparison->setDisplayListSource(m_view->renderScheduler()->displayListSource());
    connect(m_comparison, &RevisionComparison::pageCompared, this, &PDFComparisonSession::pageCompared);
    connect(m_comparison, &RevisionComparison::progress, this, &PDFComparisonSession::progressed);
    connect(m_comparison, &RevisionComparison::finished, this, &PDFComparisonSession::computationFinished);

    if (!m_otherLocation.isEmpty()) {
        // No polling: a network share's silent change is caught at the next
        // look; this only tells the reader that the file moved on.
        m_watcher = std::make_unique<PDFDocumentWatcher>([] { return false; });
        m_watcher->watch(FileAccess::path(m_otherLocation), m_other->fileStamp());
        connect(m_watcher.get(), &PDFDocumentWatcher::changeSettled, this,
                &PDFComparisonSession::otherFileMoved);
        connect(m_watcher.get(), &PDFDocumentWatcher::fileVanished, this, &PDFComparisonSession::otherFileMoved);
    }

    m_view->setComparison(m_other);
    applyMode();
    // The engine starts at the page on screen, or at page 0 when there is none. The first status
    // reads 1 of at least 1, even for an empty document.
    m_comparison->setFirstPage(std::max(0, viewPage()));
    emit status(PDFComparisonTexts::progress(1, std::max(1, m_comparison->pageCount())));
    m_comparison->start();
    emit activeChanged();
    emit regionsChanged();
    emit changed();
}

void PDFComparisonSession::end(bool announce) {
    // Does nothing when no session is running, so the destructor and start() can call it freely.
    if (!m_comparison)
        return;
    RevisionComparison* comparison = std::exchange(m_comparison, nullptr);
    // Disconnecting before cancel() keeps any signal emitted while cancelling from reaching a
    // session that is being reset.
    comparison->disconnect(this);
    comparison->cancel();
    comparison->deleteLater();
    m_watcher.reset();
    // The view is restored only if it still compares against this session's other document; a
    // comparison set since then is left alone.
    if (m_view && m_view->comparisonDocument() == m_other) {
        m_view->setComparisonMode(TileComparison::None);
        m_view->setComparison(nullptr);
    }
    m_view = nullptr;
    m_shown.reset();
    m_other.reset();
    m_regions.clear();
    m_current = -1;
    // The previous-version flag is read and cleared before the signals, then passed on through
    // ended().
    const bool withPreviousVersion = std::exchange(m_withPreviousVersion, false);
    if (announce)
        emit status(PDFComparisonTexts::ended());
    emit activeChanged();
    emit regionsChanged();
    emit currentIndexChanged();
    emit changed();
    emit ended(withPreviousVersion);
}

void PDFComparisonSession::otherFileMoved() {
    if (!m_other)
        return;
    const QString name = m_otherName;
    // When the file was rewritten in place, the session ends. When it was renamed over or deleted,
    // the session continues and only the status text tells the reader.
    if (m_other->fileChangedOnDisk()) {
        // Rewritten in place: the document reads the new bytes now, so
        // neither its drawing nor what was computed from it can be trusted.
        end(false);
        emit status(PDFComparisonTexts::otherFileRewritten(name));
        return;
    }
    // Renamed over, or deleted: the document still reads the version compared.
    const bool gone = !PdfFile::somethingAtPath(FileAccess::path(m_otherLocation));
    emit status(gone ? PDFComparisonTexts::otherFileDeleted(name) : PDFComparisonTexts::otherFileChanged(name));
}

QString PDFComparisonSession::filesText() const {
    return isActive() ? PDFComparisonTexts::files(m_shownName, m_otherName) : QString();
}

void PDFComparisonSession::setMode(Mode mode) {
    // Setting the current mode again changes nothing and emits nothing.
    if (mode == m_mode)
        return;
    m_mode = mode;
    applyMode();
    emit changed();
}

void PDFComparisonSession::applyMode() {
    if (!m_view)
        return;
    switch (m_mode) {
    case Mode::Overlay:
        m_view->setComparisonMode(TileComparison::Overlay);
        break;
    case Mode::ShownOnly:
        // The shown page's own tiles: the same as without a comparison, so
        // the tiles already drawn are taken as they are.
        m_view->setComparisonMode(TileComparison::None);
        break;
    case Mode::OtherOnly:
        m_view->setComparisonMode(TileComparison::OtherOnly);
        break;
    }
}

int PDFComparisonSession::viewPage() const {
    if (!m_view || !m_shown)
        return -1;
    const PdfPage* page = m_view->currentPage();
    return page ? m_shown->indexForPage(page) : -1;
}

void PDFComparisonSession::pageCompared(int page) {
    if (!m_comparison || page < 0 || page >= m_comparison->pageCount())
        return;
    // Only indexes below the shown document's page count get an alignment, because the engine may
    // count more pages than that document has.
    if (m_view && page < m_shown->pageCount())
        m_view->setComparisonAlignment(page, m_comparison->page(page).alignment.toTransform());
    rebuildRegions();
}

void PDFComparisonSession::progressed(int done, int total) {
    // After the engine finishes, late progress is ignored so it cannot overwrite the final status.
    if (!m_comparison || m_comparison->isFinished())
        return;
    // Shows the page being worked on, capped at the total. Example: 3 of 10 done reads 4/10, 10 of
    // 10 reads 10/10, and a total of 0 reads 1/1.
    emit status(PDFComparisonTexts::progress(std::min(done + 1, std::max(total, 1)), std::max(total, 1)));
    emit changed();
}

void PDFComparisonSession::computationFinished() {
    if (!m_comparison)
        return;
    rebuildRegions();
    // Pages found in only one version are counted. The "no changes" text is used only when there
    // are no regions and no such pages; otherwise the page counts are appended.
    int added = 0;
    int removed = 0;
    for (int i = 0; i < m_comparison->pageCount(); ++i) {
        const PageComparison::Status s = m_comparison->page(i).status;
        added += s == PageComparison::Status::OnlyInShown;
        removed += s == PageComparison::Status::OnlyInOther;
    }
    QString text = m_regions.isEmpty() && added == 0 && removed == 0 ? PDFComparisonTexts::noChanges()
                                                                      : PDFComparisonTexts::finished(int(m_regions.size()));
    if (added || removed)
        text += PDFComparisonTexts::pagesOnlyInOne(added, removed);
    emit status(text);
    emit changed();
}

void PDFComparisonSession::rebuildRegions() {
    if (!m_comparison)
        return;
    // The current region is remembered by its page and rectangle, because indexes shift as pages
    // finish in any order. Example: current index 2 becomes 3 when a region on an earlier page
    // arrives. If the region is gone, the index becomes -1.
    const bool hadCurrent = m_current >= 0 && m_current < m_regions.size();
    const ChangedRegion current = hadCurrent ? m_regions[m_current] : ChangedRegion{};
    QList<ChangedRegion> regions;
    for (int i = 0; i < m_comparison->pageCount(); ++i) {
        const PageComparison& page = m_comparison->page(i);
        // Pending pages add nothing yet, so the list grows as the engine proceeds.
        if (page.status == PageComparison::Status::Pending)
            continue;
        // The engine lists a page's regions top to bottom, then left to right.
        QList<ChangedRegion> ofPage = page.regions;
        for (ChangedRegion& r : ofPage) {
            r.page = i;
            regions.append(r);
        }
    }
    m_regions = regions;
    int newCurrent = -1;
    if (hadCurrent) {
        // If several regions match, the last one becomes current.
        for (int k = 0; k < m_regions.size(); ++k) {
            if (m_regions[k].page == current.page && m_regions[k].rect == current.rect)
                newCurrent = k;
        }
    }
    const bool currentMoved = newCurrent != m_current;
    m_current = newCurrent;
    updateMarks();
    emit regionsChanged();
    if (currentMoved)
        emit currentIndexChanged();
    emit changed();
}

void PDFComparisonSession::updateMarks() {
    if (!m_view)
        return;
    QList<PdfView::ComparisonMark> marks;
    marks.reserve(m_regions.size());
    for (const ChangedRegion& r : m_regions)
        marks.append(PdfView::ComparisonMark{r.page, r.rect});
    // The view receives every region as a mark, plus the current index (-1 for none) to pick out.
    m_view->setComparisonMarks(marks, m_current);
}

QString PDFComparisonSession::counterText() const {
    // With no current region, m_current is -1, so the counter reads 0 of n.
    return PDFComparisonTexts::counter(m_current + 1, int(m_regions.size()));
}

void PDFComparisonSession::goToPrevious() {
    if (canGoToPrevious())
        goToRegion(m_current - 1);
}

void PDFComparisonSession::goToNext() {
    if (canGoToNext())
        goToRegion(m_current + 1);
}

// Out-of-range indexes are ignored. Otherwise the zoom is capped at kMaximumStepScale, and the
// signals are emitted even when the index is unchanged.
void PDFComparisonSession::goToRegion(int index) {
    if (index < 0 || index >= m_regions.size())
        return;
    m_current = index;
    const ChangedRegion& r = m_regions[index];
    if (m_view)
        m_view->zoomToPageRect(r.page, r.rect, kMaximumStepScale);
    updateMarks();
    emit currentIndexChanged();
    emit changed();
}

QString PDFComparisonSession::alignmentText() const {
    if (!m_comparison)
        return {};
    const int page = viewPage();
    if (page < 0 || page >= m_comparison->pageCount())
        return {};
    const PageComparison& compared = m_comparison->page(page);
    // A manual alignment is described even while its page is pending. Otherwise pending, one-sided
    // and failed pages get no text.
    if (compared.status == PageComparison::Status::Pending && compared.alignment.manual)
        return compared.alignment.describe();
    if (compared.status == PageComparison::Status::Pending || compared.status == PageComparison::Status::OnlyInShown ||
        compared.status == PageComparison::Status::OnlyInOther || compared.status == PageComparison::Status::Failed)
        return {};
    return compared.alignment.describe();
}

QString PDFComparisonSession::pageStateText() const {
    if (!m_comparison)
        return {};
    const int page = viewPage();
    if (page < 0 || page >= m_comparison->pageCount())
        return {};
    // Only pages compared as the same get text; every other state gets an empty string.
    return m_comparison->page(page).status == PageComparison::Status::Same ? PDFComparisonTexts::noChanges()
                                                                           : QString();
}

bool PDFComparisonSession::alignManually(int page, QPointF new1, QPointF new2, QPointF old1, QPointF old2) {
    if (!m_comparison || page < 0 || page >= m_comparison->pageCount())
        return false;
    // If the two pairs of points give no alignment, the method returns false and nothing changes.
    const std::optional<CompareAlignment> alignment = CompareAlignment::fromPointPairs(new1, new2, old1, old2);
    if (!alignment)
        return false;
    m_comparison->setManualAlignment(page, *alignment);
    // The view takes the alignment the engine stores after setManualAlignment().
    if (m_view)
        m_view->setComparisonAlignment(page, m_comparison->page(page).alignment.toTransform());
    // The page's regions are found again with the new alignment.
    rebuildRegions();
    return true;
}

QTransform PDFComparisonSession::alignmentTransform(int page) const {
    if (!m_comparison || page < 0 || page >= m_comparison->pageCount())
        return {};
    return m_comparison->page(page).alignment.toTransform();
}

bool PDFComparisonSession::isFinished() const {
    return m_comparison && m_comparison->isFinished();
}

int PDFComparisonSession::pagesDone() const {
    return m_comparison ? m_comparison->pagesDone() : 0;
}

int PDFComparisonSession::pageCount() const {
    return m_comparison ? m_comparison->pageCount() : 0;
}

QString PDFComparisonSession::regionLine(int index) const {
    if (index < 0 || index >= m_regions.size())
        return {};
    const ChangedRegion& r = m_regions[index];
    QRectF pageBox;
    if (m_shown) {
        if (const PdfPage* page = m_shown->page(r.page))
            pageBox = page->boundsForBox(m_view ? m_view->displayBox() : PdfDisplayBox::Crop);
    }
    // Pages are numbered from 1 for the reader.
    return PDFComparisonTexts::regionLine(r.page + 1, areaName(pageBox, r.rect), r.oldText, r.newText,
                                          r.textChanged);
}

QString PDFComparisonSession::listText() const {
    QStringList lines;
    lines << PDFComparisonTexts::listHeading(m_shownName, m_otherName, int(m_regions.size()));
    for (int k = 0; k < m_regions.size(); ++k)
        lines << QStringLiteral("%1. %2").arg(k + 1).arg(regionLine(k));
    // Regions are numbered from 1, and the text ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
