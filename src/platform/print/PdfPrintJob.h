#pragma once

#include "platform/pdf/PdfTypes.h"
#include "platform/print/PdfPrintLayout.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PdfDocument;
class QPrinter;

// What to print, fixed when the job starts (later changes to the document's
// rotations do not reach a running job).
struct PdfPrintRequest {
    // Bands are at most this many pixels (RGB32: 32 MiB each).
    static constexpr qint64 kDefaultBandPixels = 8ll * 1024 * 1024;

    struct Page {
        int index = 0;    // page index in `document`
        int rotation = 0; // clockwise degrees the page is printed with (the user's rotation)
    };

    // The shown document, shared: its display lists are recorded under its own
    // lock, so they carry the document's engine state (optional content
    // included) at recording time.
    std::shared_ptr<PdfDocument> document;
    // In print order; each entry is one sheet.
    QList<Page> pages;
    PdfDisplayBox displayBox = PdfDisplayBox::Crop;
    PdfPrintScaling scaling = PdfPrintScaling::FitToPaper;
    // Empty: every sheet keeps the printer's orientation and a page whose
    // shape disagrees with it is turned a quarter (clockwise) to use the
    // sheet. Set: the user chose it; pages are placed as they are.
    std::optional<QPageLayout::Orientation> orientation;
    // How many times the job sends the pages itself (collated); 1 when the
    // printer makes the copies.
    int copies = 1;
    qint64 bandPixels = kDefaultBandPixels;
};

struct PdfPrintOutcome {
    enum class Status { Completed, Cancelled, Failed };
    Status status = Status::Failed;
    // Failed: one sentence for the user (Simplified Chinese).
    QString errorText;
    int sheetsPrinted = 0;
    // Sheets whose page had to be drawn below the printer's resolution
    // because a band at full resolution could not be allocated.
    int sheetsAtReducedResolution = 0;
    // The largest band rendered, in pixels (never more than the request's bandPixels).
    qint64 largestBandPixels = 0;
};
Q_DECLARE_METATYPE(PdfPrintOutcome)

// One print run: renders the requested pages at the printer's resolution, in
// horizontal bands, on the print thread of the document's engine
// (PdfEngine::printWork(); never the serial gate nor the render threads, and
// at a lower CPU priority than the UI) and paints them onto the printer.
// Runs of several windows take turns on that thread. A page is never
// one image: an A0 sheet at 600 dpi is some 0.56 gigapixels, a band at most
// `bandPixels`. Lines keep their true widths (no minimum line width).
//
// When a band cannot be allocated, the band is retried smaller and then at
// half, quarter … of the resolution (scaled up on paper) before the job fails
// with a message; nothing is refused silently.
//
// Cancelling stops the engine inside the page it draws. The job then ends
// the printer's run: for file output the partial file is removed; a printer
// (CUPS) receives the sheets finished before the cancel, since Qt's print
// engine cannot withdraw what it has spooled. The same holds after a failure.
//
// Thread: create, start, cancel and destroy on the main thread; progress and
// finished arrive there. Ownership: the job owns the printer from start() on
// (the printer is painted and released on the print thread) and shares the
// document. Never waits: the destructor cancels and returns at once; the run
// then stops on the print thread within one band's engine call, ends the
// printer's run and removes a partial file there. The engine's shutdown
// cancels a run the same way, drops one not yet started, and joins the thread
// (bounded); finished() is not emitted after that.
class PdfPrintJob : public QObject {
    Q_OBJECT
public:
    explicit PdfPrintJob(QObject* parent = nullptr);
    ~PdfPrintJob() override;

    // Starts printing (queued behind another window's run). False (and
    // nothing starts) while a run is in progress, when the request has no
    // document or no page, or once the document's engine has shut down.
    bool start(std::unique_ptr<QPrinter> printer, PdfPrintRequest request);
    // Asks the running job to stop; finished() follows with Cancelled.
    void cancel();
    bool isRunning() const { return m_state != nullptr; }

signals:
    // After each sheet: sheets done and the total.
    void progress(int done, int total);
    // After each band of a sheet: the sheet (zero-based, in print order, over
    // all copies) and how many of its bands are drawn out of how many. A large
    // sheet takes seconds at the printer's resolution; this is how far it is.
    void bandProgress(int sheet, int bandsDone, int bandCount);
    // Once per start(), after the printer's run has ended.
    void finished(const PdfPrintOutcome& outcome);

private:
    struct State;
    // The whole run, on the print thread; `report` and `reportBand` post
    // progress to the main thread.
    static PdfPrintOutcome run(State& state, const std::function<void(int, int)>& report,
                               const std::function<void(int, int, int)>& reportBand);
    void complete(const std::shared_ptr<State>& state, const PdfPrintOutcome& outcome);

    std::shared_ptr<State> m_state;
};
