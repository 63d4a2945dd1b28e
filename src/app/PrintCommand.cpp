/*
 * Drives one print run for the shown document. print() snapshots the document, display box,
 * current page and title, then checks that some output exists and runs the dialog through the
 * injected Services. It then caps the resolution and builds a PdfPrintRequest from pagesFor(),
 * handing it and the printer to m_job. The job's progress and bandProgress signals move a progress
 * dialog made by showProgress(), whose cancel button calls m_job.cancel(). The job's finished
 * signal reaches finish(), which removes that dialog and reports the outcome. updateAction() keeps
 * the bound action in step with canPrint() when the model's view, file or page count changes, and
 * when a run starts or ends.
 */
#include "app/PrintCommand.h"

#include "feature/viewer/PDFViewerModel.h"
#include "platform/pdf/PdfDocument.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

const QString PrintCommand::noPrinterMessage =
    QStringLiteral("未找到打印机，也无法打印到文件。请先在系统设置中添加打印机。");

namespace {

// Runs a modal box with a single OK button and returns only once it is dismissed.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& message) {
    QMessageBox box(icon, QStringLiteral("PDF 浏览器"), message, QMessageBox::Ok, parent);
    box.exec();
}

// The desktop's print dialog with one more tab for the page scaling.
bool runPrintDialog(QPrinter& printer, int pageCount, PrintCommand::Choices& choices, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    // The range fields are bounded to the document's one-based page numbers and preset to all of
    // it, e.g. 1…12 for a 12-page document.
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);

    auto* scaling = new QWidget;
    scaling->setWindowTitle(QStringLiteral("缩放"));
    auto* layout = new QVBoxLayout(scaling);
    auto* fit = new QRadioButton(QStringLiteral("适合纸张"), scaling);
    fit->setObjectName(QStringLiteral("pdf-print-fit"));
    auto* actual = new QRadioButton(QStringLiteral("实际大小"), scaling);
    actual->setObjectName(QStringLiteral("pdf-print-actual-size"));
    // The radio buttons start from the caller's choices, so an earlier choice shows as selected.
    fit->setChecked(choices.scaling == PdfPrintScaling::FitToPaper);
    actual->setChecked(choices.scaling == PdfPrintScaling::ActualSize);
    layout->addWidget(fit);
    layout->addWidget(actual);
    layout->addStretch();
    dialog.setOptionTabs({scaling});

    // Read before exec() because the dialog writes the user's orientation into printer; only a
    // comparison afterwards tells whether it was changed.
    const QPageLayout::Orientation offered = printer.pageLayout().orientation();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Anything but Actual size, including neither button checked, falls back to fit to paper.
    choices.scaling = actual->isChecked() ? PdfPrintScaling::ActualSize : PdfPrintScaling::FitToPaper;
    // Unchanged means "not chosen": the pages' shapes decide.
    const QPageLayout::Orientation chosen = printer.pageLayout().orientation();
    // E.g. the caller set Portrait and the user picked Landscape: orientation becomes Landscape;
    // leaving Portrait gives nullopt.
    choices.orientation = chosen != offered ? std::optional(chosen) : std::nullopt;
    return true;
}

} // namespace

PrintCommand::PrintCommand(PDFViewerModel& model, QWidget* window, Services services)
    : QObject(window), m_model(&model), m_window(window), m_services(std::move(services)) {
    // Each empty service gets its desktop default, so the rest of the class calls every member of
    // m_services without checking it.
    if (!m_services.runDialog)
        m_services.runDialog = runPrintDialog;
    if (!m_services.printerNames)
        m_services.printerNames = [] { return QPrinterInfo::availablePrinterNames(); };
    if (!m_services.presentError)
        m_services.presentError = [](QWidget* parent, const QString& message) {
            showMessage(parent, QMessageBox::Warning, message);
        };
    if (!m_services.canPrintToFile)
        m_services.canPrintToFile = [] { return true; }; // the dialog always offers a PDF file
    if (!m_services.presentInformation)
        m_services.presentInformation = [](QWidget* parent, const QString& message) {
            showMessage(parent, QMessageBox::Information, message);
        };
    // Values are sheets done times m_stepsPerSheet, on the same scale as the maximum set in
    // showProgress().
    connect(&m_job, &PdfPrintJob::progress, this, [this](int done, int) {
        if (m_progress)
            m_progress->setValue(done * m_stepsPerSheet);
    });
    // Within a sheet the bar moves band by band: a single A0 sheet takes
    // seconds, and a bar that stands still looks hung.
    connect(&m_job, &PdfPrintJob::bandProgress, this, [this](int sheet, int bandsDone, int bandCount) {
        // Example: with 100 steps a sheet, sheet 2 with 3 of 4 bands done gives 2*100 + 3*100/4 =
        // 275; the bandCount check avoids dividing by zero.
        if (m_progress && bandCount > 0)
            m_progress->setValue(sheet * m_stepsPerSheet + bandsDone * m_stepsPerSheet / bandCount);
    });
    connect(&m_job, &PdfPrintJob::finished, this, &PrintCommand::finish);
    // The view (and with it the document) is replaced on open and close.
    connect(&model, &PDFViewerModel::pdfViewChanged, this, &PrintCommand::updateAction);
    connect(&model, &PDFViewerModel::fileURLChanged, this, &PrintCommand::updateAction);
    connect(&model, &PDFViewerModel::pageCountChanged, this, &PrintCommand::updateAction);
}

PrintCommand::~PrintCommand() {
    // Deleting through the QPointer does nothing once the dialog is already gone.
    delete m_progress.data();
}

void PrintCommand::bind(QAction* action) {
    m_action = action;
    if (!action)
        return;
    connect(action, &QAction::triggered, this, &PrintCommand::print);
    updateAction();
}

bool PrintCommand::canPrint() const {
    // Each link is checked before the next is dereferenced; m_model turns null if the model is
    // destroyed.
    return m_model && m_model->pdfView() && m_model->pdfView()->document() && !isPrinting();
}

void PrintCommand::updateAction() {
    if (m_action)
        m_action->setEnabled(canPrint());
}

// Works on zero-based indices. Example: range 3…20 on a 12-page document gives indices 2…11. A
// range starting past the end, or with from above to, leaves first > last and an empty list.
QList<int> PrintCommand::pagesFor(QPrinter::PrintRange range, int fromPage, int toPage, int currentIndex,
                                  int pageCount, QPrinter::PageOrder order) {
    QList<int> pages;
    if (pageCount <= 0)
        return pages;
    int first = 0;
    int last = pageCount - 1;
    if (range == QPrinter::CurrentPage) {
        // An out-of-range current index is clamped, e.g. 15 in a 12-page document prints index 11.
        first = last = std::clamp(currentIndex, 0, pageCount - 1);
    } else if (range == QPrinter::PageRange && !(fromPage == 0 && toPage == 0)) {
        first = std::max(fromPage, 1) - 1;
        last = std::min(toPage, pageCount) - 1;
    }
    for (int index = first; index <= last; ++index)
        pages.append(index);
    if (order == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

void PrintCommand::print() {
    if (!canPrint())
        return;
    // The document as shown now; a document opened while the dialog is up
    // does not change what this run prints.
    const std::shared_ptr<PdfDocument> document = m_model->pdfView()->document();
    const PdfDisplayBox box = m_model->pdfView()->displayBox();
    const int currentIndex = m_model->pageIndex();
    const QString title = m_model->documentTitle();

    // Told only when there is nothing at all to print to; without a printer
    // the dialog still offers printing to a PDF file.
    if (m_services.printerNames().isEmpty() && !m_services.canPrintToFile()) {
        m_services.presentInformation(m_window, noPrinterMessage);
        return;
    }

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(title);
    printer->setCreator(QStringLiteral("PDF 浏览器"));
    printer->setPageOrientation(QPageLayout::Portrait);
    Choices choices;
    if (!m_services.runDialog(*printer, document->pageCount(), choices, m_window))
        return;
    // The dialog's event loop lets the model go away or another run start meanwhile, hence this
    // second check after it returns.
    if (!m_model || isPrinting())
        return;
    // Only a real printer is validated; file output has no device to check.
    if (printer->outputFormat() == QPrinter::NativeFormat && !printer->isValid()) {
        m_services.presentError(m_window, QStringLiteral("打印机“%1”不可用。请检查它是否已连接并开启。")
                                              .arg(printer->printerName()));
        return;
    }
    // Example: a 1200 dpi printer is driven at 600 dpi, a quarter of the pixels per sheet.
    if (printer->resolution() > kMaximumResolution)
        printer->setResolution(kMaximumResolution);

    PdfPrintRequest request;
    request.document = document;
    request.displayBox = box;
    request.scaling = choices.scaling;
    request.orientation = choices.orientation;
    // The rotations the user gave the pages, as they are now.
    for (int index : pagesFor(printer->printRange(), printer->fromPage(), printer->toPage(), currentIndex,
                              document->pageCount(), printer->pageOrder())) {
        request.pages.append({index, document->page(index)->rotation()});
    }
    // Comes from a range outside the document, e.g. 15…20 of 12 pages.
    if (request.pages.isEmpty()) {
        m_services.presentError(m_window, QStringLiteral("所选的页码范围内没有页面。"));
        return;
    }
    // When the printer makes copies itself each page is drawn once; otherwise the job draws
    // copyCount() copies, at least 1. Example: 5 pages and 3 such copies make 15 sheets.
    request.copies = printer->supportsMultipleCopies() ? 1 : std::max(1, printer->copyCount());
    const int total = int(request.pages.size()) * request.copies;
    // start() takes the printer and request; on false no progress dialog appears and the action
    // stays as it was.
    if (!m_job.start(std::move(printer), std::move(request)))
        return;
    // The run is now in progress, so canPrint() is false and this disables the action.
    updateAction();
    showProgress(title, total);
}

void PrintCommand::showProgress(const QString& title, int total) {
    // A dialog left from an earlier run is removed before the new one is made.
    delete m_progress.data();
    // Steps per sheet, fewer for very long runs so the total stays well inside an int.
    m_stepsPerSheet = std::clamp(kProgressSteps / std::max(1, total), 1, kStepsPerSheet);
    m_progress = new QProgressDialog(QStringLiteral("正在打印“%1”…").arg(title), QStringLiteral("取消"), 0,
                                     total * m_stepsPerSheet, m_window);
    m_progress->setObjectName(QStringLiteral("pdf-print-progress"));
    m_progress->setWindowTitle(QStringLiteral("打印"));
    // The window stays usable while the pages are drawn.
    m_progress->setWindowModality(Qt::NonModal);
    // Without auto-close and auto-reset, reaching the maximum neither hides nor resets the bar
    // before finish() removes it.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        // Cancelling only asks the job to stop; the run still ends through finish().
        m_job.cancel();
        if (m_progress) {
            m_progress->setLabelText(QStringLiteral("正在取消打印…"));
            m_progress->show(); // QProgressDialog hides itself on cancel; it stays until the run ends
        }
    });
}

void PrintCommand::finish(const PdfPrintOutcome& outcome) {
    if (m_progress) {
        m_progress->hide();
        // Hidden at once, deleted when control returns to the event loop.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    // Done before any message, so the action is enabled again while a message box is open.
    updateAction();
    // Other outcomes show no message; a completed run is reported only when some sheets were drawn
    // at reduced resolution.
    if (outcome.status == PdfPrintOutcome::Status::Failed) {
        m_services.presentError(m_window, outcome.errorText);
    } else if (outcome.status == PdfPrintOutcome::Status::Completed && outcome.sheetsAtReducedResolution > 0) {
        m_services.presentInformation(
            m_window, QStringLiteral("已打印。其中 %1 页因内存不足，以较低的分辨率打印。")
                          .arg(outcome.sheetsAtReducedResolution));
    }
    emit printFinished(outcome);
}
