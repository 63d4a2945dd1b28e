#include "feature/embedding/FolvixPDFFeatureViews.h"

#include "feature/help/PDFViewerShortcutHelpPopover.h"
#include "feature/shortcuts/PDFViewerShortcutSettingsView.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Pasteboard.h"
#include "platform/SystemAlert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The one place where the facade's three views are built.

namespace {

// Shows the model's drawing view and its status line. The drawing view belongs
// to the model: it is handed back (unparented) when this view goes, and a
// replacement the model installs is adopted.
class InterimRootView : public QWidget {
public:
    InterimRootView(PDFViewerModel& model, const QString& versionText, std::function<void()> onShowHelp)
        : m_model(&model) {
        setObjectName(QStringLiteral("pdf-root-view"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("pdf-status-text"));
        m_status->setContentsMargins(8, 4, 8, 4);
        auto* statusBar = new QHBoxLayout;
        statusBar->addWidget(m_status, 1);
        auto* version = new QLabel(versionText, this);
        version->setObjectName(QStringLiteral("pdf-status-version"));
        statusBar->addWidget(version);
        auto* help = new QPushButton(QStringLiteral("帮助"), this);
        help->setObjectName(QStringLiteral("pdf-status-help"));
        help->setToolTip(QStringLiteral("查看使用方法和当前快捷键"));
        connect(help, &QPushButton::clicked, this, [onShowHelp] {
            if (onShowHelp)
                onShowHelp();
        });
        statusBar->addWidget(help);
        layout->addLayout(statusBar);
        connect(&model, &PDFViewerModel::pdfViewChanged, this, &InterimRootView::adoptView);
        connect(&model, &PDFViewerModel::statusTextChanged, this, &InterimRootView::refresh);
        adoptView();
        refresh();
    }
    ~InterimRootView() override {
        if (m_model && m_view && m_view->parent() == this) {
            m_view->hide();
            m_view->setParent(nullptr);
        }
    }

private:
    void adoptView() {
        if (!m_model)
            return;
        QWidget* view = m_model->pdfView();
        if (view == m_view)
            return;
        if (m_view && m_view->parent() == this) {
            m_view->hide();
            m_view->setParent(nullptr);
        }
        m_view = view;
        if (m_view) {
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_view, 1);
            m_view->show();
        }
    }
    void refresh() {
        if (m_model)
            m_status->setText(m_model->statusText());
    }

    QPointer<PDFViewerModel> m_model;
    QPointer<QWidget> m_view;
    QLabel* m_status = nullptr;
};

// Hosts the settings view together with the announcer and alert it speaks
// through, so the pieces it borrows live exactly as long as the view.
class ShortcutSettingsHost : public QWidget {
public:
    ShortcutSettingsHost(PDFViewerShortcutStore& shortcuts, bool embedded) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new PDFViewerShortcutSettingsView(shortcuts, embedded, m_announcer, m_alert, this);
        layout->addWidget(m_view);
    }
    // The view goes first: it may still speak through the members while it is torn down.
    ~ShortcutSettingsHost() override { delete m_view; }

private:
    LiveRegionAccessibilityAnnouncer m_announcer;
    ApplicationSystemAlert m_alert;
    PDFViewerShortcutSettingsView* m_view = nullptr;
};

} // namespace

namespace FolvixPDFFeatureViews {

QWidget* makeRootView(PDFViewerModel& model, PDFViewerShortcutStore&, const QString& applicationVersionText,
                      std::function<void()> onShowHelp) {
    return new InterimRootView(model, applicationVersionText, std::move(onShowHelp));
}

QWidget* makeShortcutSettingsView(PDFViewerShortcutStore& shortcuts, bool embedded) {
    return new ShortcutSettingsHost(shortcuts, embedded);
}

QWidget* makeHelpContent(PDFViewerShortcutStore& shortcuts, std::function<void()> onShowSettings,
                         std::function<void()> onDismiss, const QString& copyFeedback) {
    return new PDFViewerShortcutHelpPopover(shortcuts, std::move(onShowSettings), std::move(onDismiss),
                                            copyFeedback, std::make_shared<SystemPasteboard>());
}

} // namespace FolvixPDFFeatureViews
