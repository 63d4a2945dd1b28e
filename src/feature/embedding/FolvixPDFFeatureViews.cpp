#include "feature/embedding/FolvixPDFFeatureViews.h"

#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// PLACEHOLDER HOOK: the root view, the shortcut settings view and the help
// content are built elsewhere; until they exist these functions return minimal
// stand-ins so the windows can be created, shown and tested. Replace each body
// with the real view; the facade needs no change.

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

QWidget* interimPanel(const QString& identifier, const QString& text) {
    auto* panel = new QWidget;
    panel->setObjectName(identifier);
    auto* layout = new QVBoxLayout(panel);
    auto* label = new QLabel(text, panel);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    return panel;
}

} // namespace

namespace FolvixPDFFeatureViews {

QWidget* makeRootView(PDFViewerModel& model, PDFViewerShortcutStore&, const QString& applicationVersionText,
                      std::function<void()> onShowHelp) {
    return new InterimRootView(model, applicationVersionText, std::move(onShowHelp));
}

QWidget* makeShortcutSettingsView(PDFViewerShortcutStore&, bool) {
    return interimPanel(QStringLiteral("pdf-shortcut-settings"), QStringLiteral("PDF 阅读快捷键"));
}

QWidget* makeHelpContent(PDFViewerShortcutStore&, std::function<void()> onShowSettings,
                         std::function<void()> onDismiss, const QString&) {
    QWidget* panel = interimPanel(QStringLiteral("pdf-help"), QStringLiteral("PDF 浏览器 · 帮助"));
    auto* settings = new QPushButton(QStringLiteral("前往功能快捷键"), panel);
    settings->setObjectName(QStringLiteral("pdf-help-open-shortcut-manager"));
    QObject::connect(settings, &QPushButton::clicked, panel, [onShowSettings] { onShowSettings(); });
    auto* done = new QPushButton(QStringLiteral("关闭"), panel);
    done->setObjectName(QStringLiteral("pdf-help-close"));
    done->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(done, &QPushButton::clicked, panel, [onDismiss] { onDismiss(); });
    panel->layout()->addWidget(settings);
    panel->layout()->addWidget(done);
    return panel;
}

} // namespace FolvixPDFFeatureViews
