#include "platform/print/PdfPrintJob.h"

#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <atomic>
#include <cmath>
#include <QPointer>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Rows below which a failing band is not split further; the resolution goes down instead.
constexpr int kMinimumBandRows = 16;
// The lowest resolution tried: 1/16 of the printer's.
constexpr int kMaximumReduction = 16;
// Nice value of the print thread: printing is background work, and when the
// CPU is short the UI thread goes first.
constexpr int kWorkerNice = 10;

} // namespace

struct PdfPrintJob::State {
    std::unique_ptr<QPrinter> printer;
    PdfPrintRequest request;
    std::atomic_bool cancelled{false};
    std::mutex cookieMutex;
    std::shared_ptr<PdfCookie> cookie; // of the engine call that runs now
    std::function<void()> beforeSheet;  // the print thread's test hook

    // A fresh cookie for the next engine call, already cancelled after cancel().
    std::shared_ptr<PdfCookie> nextCookie() {
        auto fresh = std::make_shared<PdfCookie>();
        std::lock_guard lock(cookieMutex);
        cookie = fresh;
        if (cancelled.load())
            fresh->cancel();
        return fresh;
    }
    void cancel() {
        cancelled.store(true);
        std::lock_guard lock(cookieMutex);
        if (cookie)
            cookie->cancel();
    }
};

namespace {

// Draws one sheet's page; everything here runs on the print thread.
class SheetPainter {
public:
    SheetPainter(QPainter& painter, const PdfDisplayList& list, PdfDisplayBox box,
                 int rotation, const PdfPrintPlacement& placement)
        : m_painter(painter), m_list(list), m_box(box), m_rotation(rotation), m_placement(placement) {}

    // Renders `band` (page device pixels at the placement's scale) at 1/reduction
    // of the resolution, splitting it when it cannot be rendered whole.
    bool draw(const QRect& band, int reduction, const std::function<std::shared_ptr<PdfCookie>()>& cookie,
              qint64* largestBand) {
        const double scale = m_placement.scale / reduction;
        // The band at the reduced scale, widened to whole pixels.
        const QRect source(QPoint(band.left() / reduction, band.top() / reduction),
                           QPoint((band.right() + reduction) / reduction - 1,
                                  (band.bottom() + reduction) / reduction - 1));
        const auto call = cookie();
        const QImage image = renderTile(m_list, m_box, scale, m_rotation, source, call.get());
        if (call->isCancelled())
            return false;
        if (!image.isNull()) {
            *largestBand = std::max(*largestBand, qint64(source.width()) * source.height());
            const QPoint origin = m_placement.pageOnPaper.topLeft();
            m_painter.save();
            m_painter.setClipRect(band.translated(origin));
            const QRectF target(QPointF(source.left() * reduction, source.top() * reduction) + origin,
                                QSizeF(source.width() * reduction, source.height() * reduction));
            m_painter.drawImage(target, image);
            m_painter.restore();
            return true;
        }
        if (band.height() <= kMinimumBandRows)
            return false;
        const int half = band.height() / 2;
        return draw(QRect(band.left(), band.top(), band.width(), half), reduction, cookie, largestBand) &&
               draw(QRect(band.left(), band.top() + half, band.width(), band.height() - half), reduction,
                    cookie, largestBand);
    }

private:
    QPainter& m_painter;
    const PdfDisplayList& m_list;
    PdfDisplayBox m_box;
    int m_rotation;
    PdfPrintPlacement m_placement;
};

QString sheetText(int sheet) {
    return QStringLiteral("第 %1 页").arg(sheet);
}

} // namespace

PdfPrintJob::PdfPrintJob(QObject* parent) : QObject(parent) {
    qRegisterMetaType<PdfPrintOutcome>();
}

PdfPrintJob::~PdfPrintJob() {
    // The run stops on the print thread; nothing here waits for it.
    if (m_state)
        m_state->cancel();
}

void PdfPrintJob::cancel() {
    if (m_state)
        m_state->cancel();
}

bool PdfPrintJob::start(std::unique_ptr<QPrinter> printer, PdfPrintRequest request) {
    if (m_state || !printer || !request.document || request.pages.isEmpty())
        return false;
    const std::shared_ptr<WorkerThreads> workers = request.document->printWorkers();
    if (!workers)
        return false;
    auto state = std::make_shared<State>();
    state->printer = std::move(printer);
    state->request = std::move(request);
    state->request.copies = std::max(1, state->request.copies);
    state->request.bandPixels = std::max<qint64>(state->request.bandPixels, 1024);
    QPointer<PdfPrintJob> self(this);
    // A raw pointer: the group outlives every task it runs (its threads hold it).
    WorkerThreads* group = workers.get();
    const bool queued = workers->submit(
        [self, state, group] {
            // Linux gives each thread its own nice value.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kWorkerNice);
            state->beforeSheet = group->testHook();
            // Deliveries run on the main thread only while the group runs and
            // the job is still there and still on this run.
            const auto report = [self, state, group](int done, int total) {
                group->deliver([self, state, done, total] {
                    if (self && self->m_state == state)
                        emit self->progress(done, total);
                });
            };
            const auto reportBand = [self, state, group](int sheet, int bandsDone, int bandCount) {
                group->deliver([self, state, sheet, bandsDone, bandCount] {
                    if (self && self->m_state == state)
                        emit self->bandProgress(sheet, bandsDone, bandCount);
                });
            };
            const PdfPrintOutcome outcome = run(*state, report, reportBand);
            // Painted on this thread, released on it.
            state->printer.reset();
            group->deliver([self, state, outcome] {
                if (self)
                    self->complete(state, outcome);
            });
        },
        [state] { state->cancel(); });
    if (!queued)
        return false;
    m_state = state;
    return true;
}

void PdfPrintJob::complete(const std::shared_ptr<State>& state, const PdfPrintOutcome& outcome) {
    if (m_state != state)
        return;
    m_state.reset();
    emit finished(outcome);
}

PdfPrintOutcome PdfPrintJob::run(State& state, const std::function<void(int, int)>& report,
                                 const std::function<void(int, int, int)>& reportBand) {
    QPrinter& printer = *state.printer;
    const PdfPrintRequest& request = state.request;
    const qsizetype perCopy = request.pages.size();
    const int total = int(perCopy * request.copies);
    const auto cookie = [&state] { return state.nextCookie(); };

    PdfPrintOutcome outcome;
    outcome.status = PdfPrintOutcome::Status::Completed;
    const auto fail = [&outcome](const QString& text) {
        outcome.status = PdfPrintOutcome::Status::Failed;
        outcome.errorText = text;
    };

    QPainter painter;
    bool began = false;
    for (int sheet = 0; sheet < total; ++sheet) {
        if (state.cancelled.load()) {
            outcome.status = PdfPrintOutcome::Status::Cancelled;
            break;
        }
        if (state.beforeSheet)
            state.beforeSheet();
        const PdfPrintRequest::Page& page = request.pages.at(sheet % perCopy);
        const PdfPage* pdfPage = request.document->page(page.index);
        if (!pdfPage) {
            fail(QStringLiteral("打印失败：文档中没有%1。").arg(sheetText(page.index + 1)));
            break;
        }
        if (!began) {
            if (!painter.begin(&printer)) {
                fail(QStringLiteral("打印失败：打印机无法开始打印。"));
                break;
            }
            began = true;
        } else if (!printer.newPage()) {
            fail(QStringLiteral("打印失败：打印机在%1出错，已停止打印。").arg(sheetText(sheet + 1)));
            break;
        }
        // Bands go to a PDF spool or file unchanged (no JPEG), so hairlines stay crisp.
        painter.setRenderHint(QPainter::LosslessImageRendering);

        // The printable area in painter coordinates.
        QRectF area = printer.pageRect(QPrinter::DevicePixel);
        if (!printer.fullPage())
            area.moveTo(0, 0);
        int rotation = page.rotation;
        const auto call = cookie();
        const PdfDisplayList list = request.document->buildDisplayList(page.index, call.get());
        if (list.isNull()) {
            if (call->isCancelled()) {
                outcome.status = PdfPrintOutcome::Status::Cancelled;
                break;
            }
            fail(QStringLiteral("打印失败：%1无法读取。").arg(sheetText(page.index + 1)));
            break;
        }
        // The list's box is the file's own; a large document's pages may still
        // carry provisional boxes (PdfDocument::pageTableComplete()).
        QSizeF size = PdfGeometry::rotatedSize(list.boundsForBox(request.displayBox), rotation);
        if (!request.orientation && size.width() != size.height() &&
            (size.width() > size.height()) != (area.width() > area.height())) {
            rotation = PdfGeometry::normalizedRotation(rotation + 90);
            size.transpose();
        }
        const PdfPrintPlacement placement =
            PdfPrintLayout::place(size, area, printer.resolution(), request.scaling);

        if (!placement.visiblePart.isEmpty()) {
            SheetPainter drawer(painter, list, request.displayBox, rotation, placement);
            bool reduced = false;
            bool ok = true;
            const QList<QRect> bands = PdfPrintLayout::bands(placement.visiblePart, request.bandPixels);
            int bandsDone = 0;
            for (const QRect& band : bands) {
                bool drawn = false;
                for (int reduction = 1; reduction <= kMaximumReduction && !drawn; reduction *= 2) {
                    drawn = drawer.draw(band, reduction, cookie, &outcome.largestBandPixels);
                    if (state.cancelled.load())
                        break;
                    reduced = reduced || (drawn && reduction > 1);
                }
                if (!drawn) {
                    ok = false;
                    break;
                }
                reportBand(sheet, ++bandsDone, int(bands.size()));
            }
            if (state.cancelled.load()) {
                outcome.status = PdfPrintOutcome::Status::Cancelled;
                break;
            }
            if (!ok) {
                fail(QStringLiteral("打印失败：%1太大，内存不足，无法绘制。").arg(sheetText(page.index + 1)));
                break;
            }
            if (reduced)
                ++outcome.sheetsAtReducedResolution;
        }
        ++outcome.sheetsPrinted;
        report(sheet + 1, total);
    }

    if (began) {
        const bool ended = painter.end();
        if (outcome.status == PdfPrintOutcome::Status::Completed &&
            (!ended || printer.printerState() == QPrinter::Error))
            fail(QStringLiteral("打印失败：打印机报告了错误。"));
    }
    // A cancelled or failed run leaves no partial file behind.
    if (outcome.status != PdfPrintOutcome::Status::Completed && began &&
        !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    return outcome;
}
