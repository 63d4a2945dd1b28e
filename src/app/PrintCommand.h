#pragma once

#include "platform/print/PdfPrintJob.h"

#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <functional>
#include <optional>

class PDFViewerModel;
class QAction;
class QWidget;

// "文件 › 打印…" (Ctrl+P) of one reader window: the desktop's print dialog
// for the shown document (page range: all, current or a range; copies;
// paper; on an extra tab scaled to fit, the default, or actual size), then a
// PdfPrintJob on the engine's print thread with a progress dialog that can
// cancel. The window stays usable meanwhile; one run at a time per window, and
// the command is disabled without a document and while a run is in progress.
// Closing the window cancels its run without waiting for it.
//
// Orientation: the dialog offers portrait; a page whose shape disagrees
// with the sheet is turned to use it. A user who picks landscape gets
// landscape sheets with every page placed as it is.
//
// Failures (a printer that is unavailable or fails mid-job, a page that
// cannot be drawn) are told in a message; the document is only read, never
// changed. Without any printer the dialog still opens (it offers a PDF file);
// only when there is neither a printer nor file output is that told instead.
//
// Progress: the progress dialog counts kStepsPerSheet steps a sheet and moves
// band by band within a sheet (PdfPrintJob::bandProgress).
//
// Thread: main thread. Ownership: a child of the window; it observes the
// model weakly and owns its job and progress dialog.
class PrintCommand : public QObject {
    Q_OBJECT
public:
    // What the dialog decided besides the printer's own settings.
    struct Choices {
        PdfPrintScaling scaling = PdfPrintScaling::FitToPaper;
        // Empty: each page's shape decides (see above).
        std::optional<QPageLayout::Orientation> orientation;
    };

    // Seams to the desktop; empty members fall back to the real services.
    struct Services {
        // The modal print dialog over `printer` for a document of `pageCount`
        // pages; fills `choices`; true when the user chose to print.
        std::function<bool(QPrinter& printer, int pageCount, Choices& choices, QWidget* parent)> runDialog;
        // Names of the installed printers.
        std::function<QStringList()> printerNames;
        // Whether the dialog can print to a file (Qt's own dialog always
        // offers a PDF file; the default answers true).
        std::function<bool()> canPrintToFile;
        std::function<void(QWidget* parent, const QString& message)> presentError;
        std::function<void(QWidget* parent, const QString& message)> presentInformation;
    };

    // Printers that offer more are driven at this resolution: an A0 sheet at
    // 600 dpi is already some 0.56 gigapixels.
    static constexpr int kMaximumResolution = 600;

    PrintCommand(PDFViewerModel& model, QWidget* window, Services services = {});
    ~PrintCommand() override;

    // Keeps `action` enabled exactly while print() can act, and makes it run print().
    void bind(QAction* action);

    // A document is shown and no run is in progress.
    bool canPrint() const;
    // Shows the dialog and starts the run; nothing without a document.
    void print();
    bool isPrinting() const { return m_job.isRunning(); }
    QProgressDialog* progressDialog() const { return m_progress; }
    PdfPrintJob& job() { return m_job; }

    // The page indices a printer's range asks for, in print order: all pages,
    // the current one, or fromPage…toPage (one-based, clipped to the document;
    // 0…0 means all); reversed for LastPageFirst.
    static QList<int> pagesFor(QPrinter::PrintRange range, int fromPage, int toPage, int currentIndex,
                               int pageCount, QPrinter::PageOrder order);

    static const QString noPrinterMessage;
    // Steps of the progress dialog per sheet, and at most in all.
    static constexpr int kStepsPerSheet = 100;
    static constexpr int kProgressSteps = 1000000;

signals:
    // After every run, with its outcome (after any message was shown).
    void printFinished(const PdfPrintOutcome& outcome);

private:
    void updateAction();
    void showProgress(const QString& title, int total);
    void finish(const PdfPrintOutcome& outcome);

    QPointer<PDFViewerModel> m_model;
    QPointer<QWidget> m_window;
    Services m_services;
    PdfPrintJob m_job;
    QPointer<QAction> m_action;
    QPointer<QProgressDialog> m_progress;
    int m_stepsPerSheet = kStepsPerSheet;
};
