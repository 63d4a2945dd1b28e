/*
 * Provides the toolbar's recent-documents button, an instant pop-up whose menu is rebuilt from the
 * model's recentDocuments each time it is about to show, and once at construction. Each item holds
 * its document and reopens it through a weak model pointer. Hover state is tracked through enter
 * and leave events, and it is re-synced with the real pointer position when the menu hides,
 * because the menu's grab hides the leave. The face paints an accent capsule only while the button
 * is hovered or pressed, and always paints a clock symbol.
 */
#include "feature/ui/PDFRecentMenu.h"

#include "feature/memory/RecentPDFDocument.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFRecentMenuAccessibility.h"
#include "feature/ui/PDFTypography.h"
#include "feature/ui/SymbolIcons.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
// Button width; the 28-square face is centred in it, so with 30 wide the face starts 1 pixel in.
constexpr int kWidth = 30;
constexpr int kFace = 28;
constexpr qreal kCornerRadius = 7;
constexpr qreal kSymbolSize = 14;
} // namespace

PDFRecentMenu::PDFRecentMenu(PDFViewerModel* model, QWidget* parent)
    : QToolButton(parent), m_model(model), m_menu(new QMenu(this)) {
    installPDFRecentMenuAccessibility(); // before anything asks for this button's interface
    setObjectName(QStringLiteral("pdf-recent"));
    setToolTip(QStringLiteral("最近打开"));
    setAccessibleName(QStringLiteral("最近打开"));
    setFixedSize(kWidth, kFace);
    // InstantPopup opens the menu on mouse press, with no separate click step.
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setAttribute(Qt::WA_Hover);
    setFont(pdfSystemFont(12, QFont::Medium));
    m_menu->setObjectName(QStringLiteral("pdf-recent-menu"));
    setMenu(m_menu);
    // Rebuilding on every opening means entries added or removed while the menu was closed are
    // always current.
    connect(m_menu, &QMenu::aboutToShow, this, &PDFRecentMenu::rebuildMenu);
    // The open menu grabs the pointer, so the button never sees the leave
    // event of a pointer that went down to an item: once the menu closes, the
    // hover look follows where the pointer really is.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        m_isHovered = rect().contains(mapFromGlobal(QCursor::pos()));
        update();
    });
    // Built once up front, so the menu already holds entries before its first opening.
    rebuildMenu();
}

void PDFRecentMenu::rebuildMenu() {
    // Clearing removes the previous actions together with their triggered connections, so repeated
    // openings never stack handlers.
    m_menu->clear();
    const QList<RecentPDFDocument> entries =
        m_model ? m_model->recentDocuments() : QList<RecentPDFDocument>();
    // A missing model and an empty list both end up here: one disabled entry and no items to
    // choose.
    if (entries.isEmpty()) {
        QAction* empty = m_menu->addAction(emptyItemText());
        empty->setEnabled(false);
        return;
    }
    for (const RecentPDFDocument& entry : entries) {
        // "&" would mark a mnemonic: doubled, it shows as itself.
        QAction* item = m_menu->addAction(QString(entry.displayName).replace(u'&', QStringLiteral("&&")));
        item->setData(entry.path);
        item->setToolTip(entry.path);
        // The lambda captures a weak copy of the model and the entry by value, so it still works
        // after the loop and does nothing once the model is gone.
        const QPointer<PDFViewerModel> model(m_model);
        connect(item, &QAction::triggered, this, [model, entry] {
            if (model)
                model->openRecentDocument(entry);
        });
    }
}

void PDFRecentMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With a width of 30 and a face of 28 the face starts at x 1.0; vertically it is centred in
    // whatever height the button has.
    const QRectF face((width() - kFace) / 2.0, (height() - kFace) / 2.0, kFace, kFace);
    // The capsule appears only on an enabled button that is hovered or held down.
    if (isEnabled() && (m_isHovered || isDown())) {
        QPainterPath shape;
        // The half-pixel inset keeps the 0.65 stroke inside the face rectangle.
        shape.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
        painter.fillPath(shape, pdfWithOpacity(pdfAccent(palette()), 0.10));
        painter.strokePath(shape, QPen(pdfWithOpacity(pdfAccent(palette()), 0.18), 0.65));
    }
    // The 14-pixel symbol sits at the face's centre, independent of the hover state.
    const QRectF symbol(face.center().x() - kSymbolSize / 2, face.center().y() - kSymbolSize / 2, kSymbolSize,
                        kSymbolSize);
    pdfPaintSymbol(painter, QStringLiteral("clock"), symbol, palette().color(QPalette::WindowText));
}

void PDFRecentMenu::enterEvent(QEnterEvent* event) {
    // The flag is set before the base handler runs, and update() repaints the face at once.
    m_isHovered = true;
    update();
    QToolButton::enterEvent(event);
}

void PDFRecentMenu::leaveEvent(QEvent* event) {
    // Clears the flag the same way; while the menu is open this event may never arrive, which the
    // aboutToHide handler covers.
    m_isHovered = false;
    update();
    QToolButton::leaveEvent(event);
}
