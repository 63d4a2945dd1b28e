/*
 * Maps each shortcut action to a guard and a call on the model or its drawing view. perform checks
 * canPerform first, so the guard is the one place that decides whether a command acts.
 */
#include "feature/ui/PDFViewerCommands.h"

#include "feature/viewer/PDFViewerModel.h"

namespace PDFViewerCommands {

bool canPerform(const PDFViewerModel& model, PDFViewerShortcutAction action) {
    const int pageCount = model.pageCount();
    // With no pages, every command is refused, zoom and presentation included.
    if (pageCount <= 0)
        return false;
    switch (action) {
    case PDFViewerShortcutAction::previousPage:
        // pageIndex is zero-based. Index 0 has no previous page, and with 5 pages index 4 has no
        // next page because 5 < 5 fails.
        return model.pageIndex() != 0;
    case PDFViewerShortcutAction::nextPage:
        return model.pageIndex() + 1 < pageCount;
    default:
        return true;
    }
}

void perform(PDFViewerModel& model, PDFViewerShortcutAction action) {
    if (!canPerform(model, action))
        return;
    using A = PDFViewerShortcutAction;
    switch (action) {
    case A::previousPage:
        // When the model has no drawing view, the page move does nothing even though canPerform
        // allowed it.
        if (BlueprintPDFView* view = model.pdfView())
            view->goToPreviousPage();
        break;
    case A::nextPage:
        if (BlueprintPDFView* view = model.pdfView())
            view->goToNextPage();
        break;
    case A::zoomOut:
        model.zoomOut();
        break;
    case A::zoomIn:
        model.zoomIn();
        break;
    case A::actualSize:
        model.actualSize();
        break;
    case A::fitPage:
        model.fitPage();
        break;
    case A::rotateLeft:
        model.rotateCurrentPageLeft();
        break;
    case A::rotateRight:
        model.rotateCurrentPageRight();
        break;
    case A::resetRotation:
        model.resetCurrentPageRotation();
        break;
    case A::togglePresentation:
        // The direction is chosen from the model's current mode; the same true argument is passed
        // either way.
        if (model.isPresentationMode())
            model.exitPresentationMode(true);
        else
            model.enterPresentationMode(true);
        break;
    }
}

} // namespace PDFViewerCommands
