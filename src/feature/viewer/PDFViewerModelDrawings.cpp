// For drawings: the hairline setting, the layer commands and the links of the
// drawing view as the model reports them.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDrawingTexts.h"
#include "feature/viewer/PDFLinkAddress.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PreferenceSuite.h"
#include "platform/SystemAlert.h"

namespace {

// Long addresses are cut in the status bar's sentences (the bar elides anyway;
// this bounds what a hostile file can put into one label).
constexpr int kMaximumShownAddress = 300;

QString shownAddress(const QString& uri) {
    // Hidden and reordering characters written out, so the bar shows the
    // characters in the order they are opened.
    QString text = PDFLinkAddress::visible(uri.trimmed());
    // The limit is applied after hidden characters are written out, so those written-out forms
    // count toward it: a 450-character result keeps its first 300 characters plus "…", 301 in all.
    if (text.size() > kMaximumShownAddress)
        text = text.left(kMaximumShownAddress) + QStringLiteral("…");
    return text;
}

QString layerName(const PdfLayer& layer) {
    // A layer with empty text gets the shared unnamed-layer wording, so status sentences never
    // name an empty string.
    return layer.text.isEmpty() ? PDFDrawingTexts::unnamedLayer() : layer.text;
}

} // namespace

// --- hairlines -------------------------------------------------------------------

void PDFViewerModel::rememberHairlinesUnder(const QString& key) {
    // The key is stored even when there are no defaults or the key is empty; setThickensHairlines
    // checks the same two conditions before writing, so an empty key also means later changes are
    // not saved.
    m_hairlinesKey = key;
    if (!m_defaults || key.isEmpty())
        return;
    const std::optional<QByteArray> stored = m_defaults->data(key);
    // The setting is on unless the stored bytes, trimmed, are exactly "false": " false\n" turns it
    // off, while "False", "0" or nothing stored leave it on.
    bool on = true;
    if (stored) {
        const QByteArray text = stored->trimmed();
        if (text == "false")
            on = false; // anything else that is not "false" reads as absent: the default
    }
    // The view and listeners are told only when the read value differs from the current one, so
    // remembering a key whose value matches emits nothing.
    if (on != m_thickensHairlines) {
        m_thickensHairlines = on;
        if (m_pdfView)
            m_pdfView->setMinimumLineWidth(screenMinimumLineWidth());
        emit thickensHairlinesChanged();
    }
}

void PDFViewerModel::setThickensHairlines(bool on) {
    // An unchanged value returns here, before the preference write and the status sentence.
    if (on == m_thickensHairlines)
        return;
    m_thickensHairlines = on;
    if (m_pdfView)
        m_pdfView->setMinimumLineWidth(screenMinimumLineWidth());
    if (m_defaults && !m_hairlinesKey.isEmpty())
        m_defaults->setData(m_hairlinesKey, on ? QByteArray("true") : QByteArray("false"));
    emit thickensHairlinesChanged();
    setStatusText(on ? PDFDrawingTexts::hairlinesOn() : PDFDrawingTexts::hairlinesOff());
}

// --- layers ----------------------------------------------------------------------

PdfLayerList PDFViewerModel::layers() const {
    // Without a view the list is empty.
    return m_pdfView ? m_pdfView->layers() : PdfLayerList();
}

void PDFViewerModel::setLayerVisible(int index, bool visible) {
    if (!m_pdfView || !m_pdfView->document())
        return;
    const PdfLayerList list = m_pdfView->layers();
    // The index is checked against a fresh copy of the view's list; an index out of range or a
    // layer that cannot be toggled is ignored with no status.
    if (index < 0 || index >= list.entries.size() || !list.entries[index].isToggleable())
        return;
    m_pdfView->setLayerSelected(index, visible);
    // The name comes from the copy taken before the change, not from the view's list afterwards.
    const QString name = layerName(list.entries[index]);
    setStatusText(visible ? PDFDrawingTexts::layerShown(name) : PDFDrawingTexts::layerHidden(name));
}

void PDFViewerModel::resetLayersToDefaults() {
    if (!m_pdfView || !m_pdfView->document())
        return;
    m_pdfView->resetLayers();
}

// --- links -----------------------------------------------------------------------

void PDFViewerModel::goBack() {
    // The status follows the view's wentBack(), so the mouse's back button
    // reports the same as the menu.
    if (m_pdfView)
        m_pdfView->goBack();
}

void PDFViewerModel::setLinkTargetText(const QString& text) {
    if (text == m_linkTargetText)
        return;
    m_linkTargetText = text;
    emit linkTargetTextChanged();
}

void PDFViewerModel::linkFollowed(const PdfLink& link, int outcome) {
    using Outcome = BlueprintPDFView::LinkOutcome;
    // Moving to a page or opening an address clears the error and returns without a beep; the
    // failure outcomes break out of the switch to reach the beep below; Asked returns silently. An
    // int that matches no enumerator also reaches the beep.
    switch (Outcome(outcome)) {
    case Outcome::MovedToPage:
        setErrorText(QString());
        // targetPage counts from zero, so index 0 is reported as page 1.
        setStatusText(PDFDrawingTexts::wentToPage(link.targetPage + 1));
        return;
    case Outcome::OpenedAddress:
        setErrorText(QString());
        setStatusText(PDFDrawingTexts::openedAddress(shownAddress(link.uri)));
        return;
    case Outcome::AddressNotOpened: {
        const QString text = PDFDrawingTexts::addressNotOpened(shownAddress(link.uri));
        setErrorText(text);
        setStatusText(text);
        break;
    }
    case Outcome::NoBrowser:
        setErrorText(PDFDrawingTexts::noBrowser());
        setStatusText(PDFDrawingTexts::noBrowser());
        break;
    case Outcome::Blocked:
        setErrorText(PDFDrawingTexts::linkBlocked());
        setStatusText(PDFDrawingTexts::linkBlocked());
        break;
    case Outcome::Broken:
        setErrorText(PDFDrawingTexts::linkBroken());
        setStatusText(PDFDrawingTexts::linkBroken());
        break;
    case Outcome::Asked: // the answer comes as its own outcome
        return;
    }
    // The beep is sounded only when an alert service is set.
    if (m_services.alert)
        m_services.alert->beep();
}

// --- the drawing view --------------------------------------------------------------

void PDFViewerModel::observeDrawingView() {
    // Earlier connections are dropped first, so repeated calls never leave two sets connected;
    // with no view nothing is connected afterwards.
    stopObservingDrawingView();
    BlueprintPDFView* view = m_pdfView;
    if (!view)
        return;
    view->setMinimumLineWidth(screenMinimumLineWidth());
    m_drawingViewObservers << connect(view, &PdfView::layersChanged, this, &PDFViewerModel::layersChanged);
    m_drawingViewObservers << connect(view, &PdfView::standInPictureChanged, this,
                                      &PDFViewerModel::standInPictureChanged);
    m_drawingViewObservers << connect(view, &PdfView::documentChanged, this, [this] {
        // The hover text described a link in the old document, so it is cleared along with
        // refreshing layers and the back state.
        setLinkTargetText(QString());
        emit layersChanged();
        emit canGoBackChanged();
    });
    m_drawingViewObservers << connect(view, &BlueprintPDFView::canGoBackChanged, this,
                                      &PDFViewerModel::canGoBackChanged);
    m_drawingViewObservers << connect(view, &BlueprintPDFView::linkFollowed, this,
                                      [this](const PdfLink& link, BlueprintPDFView::LinkOutcome outcome) {
                                          // The outcome travels as an int; linkFollowed casts it
                                          // back to the view's enum.
                                          linkFollowed(link, int(outcome));
                                      });
    m_drawingViewObservers << connect(view, &BlueprintPDFView::wentBack, this, [this](int pageIndex) {
        setErrorText(QString());
        setStatusText(PDFDrawingTexts::wentBack(pageIndex + 1));
    });
    // A region picture: progress for a large one (several megapixels take a
    // moment), then what landed on the pasteboard.
    m_drawingViewObservers << connect(view, &BlueprintPDFView::regionCopyStarted, this, [this](int width, int height) {
        // The product is taken in 64 bits so large regions cannot overflow int. 2000×2000 is
        // exactly 4,000,000 and is reported; 1999×2000 is not.
        if (qint64(width) * height >= 4'000'000)
            setStatusText(PDFDrawingTexts::regionRendering(width, height));
    });
    m_drawingViewObservers << connect(view, &BlueprintPDFView::regionCopied, this, [this](const QSize& size) {
        // An empty size means nothing was copied: the error text is left as it was and the
        // not-copied sentence is shown.
        if (!size.isEmpty())
            setErrorText(QString());
        setStatusText(size.isEmpty() ? PDFDrawingTexts::regionNotCopied()
                                     : PDFDrawingTexts::regionCopied(size.width(), size.height()));
    });
    m_drawingViewObservers << connect(view, &BlueprintPDFView::linkHovered, this,
                                      [this](const std::optional<PdfLink>& link) {
                                          // No link means the pointer left one, so the target text
                                          // is cleared.
                                          if (!link) {
                                              setLinkTargetText(QString());
                                              return;
                                          }
                                          switch (link->kind) {
                                          case PdfLink::Kind::Page:
                                              // The target page counts from zero, so it is shown
                                              // plus one, as in linkFollowed.
                                              setLinkTargetText(PDFDrawingTexts::linkToPage(link->targetPage + 1));
                                              break;
                                          case PdfLink::Kind::Web:
                                              setLinkTargetText(
                                                  PDFDrawingTexts::linkToAddress(shownAddress(link->uri)));
                                              break;
                                          case PdfLink::Kind::Blocked:
                                              setLinkTargetText(
                                                  PDFDrawingTexts::linkNotFollowed(shownAddress(link->uri)));
                                              break;
                                          case PdfLink::Kind::Broken:
                                              setLinkTargetText(PDFDrawingTexts::linkLeadsNowhere());
                                              break;
                                          }
                                      });
    // After connecting, the model's link, layer and back state are reset for the new view, so
    // listeners read its values.
    setLinkTargetText(QString());
    emit layersChanged();
    emit canGoBackChanged();
}

void PDFViewerModel::stopObservingDrawingView() {
    // Each stored connection is disconnected, then the list is cleared so the next
    // observeDrawingView starts from none.
    for (const QMetaObject::Connection& connection : m_drawingViewObservers)
        disconnect(connection);
    m_drawingViewObservers.clear();
}
