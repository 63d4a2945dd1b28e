#pragma once

// A viewer window's content over real parts: a real model and shortcut store
// sharing one preference file in a private temporary folder, and the root
// view on top. Used by the root-view tests.

#include "ViewerTestSupport.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFViewerRootView.h"
#include "platform/NotificationCenter.h"
#include "platform/PreferenceSuite.h"

#include <QtTest>
#include <memory>

struct RootViewRig {
    static QString shortcutKey() { return QStringLiteral("feature.test.shortcut-configuration-v1"); }
    static QString versionText() { return QStringLiteral("版本 0.1.0（7）"); }

    RootViewRig() {
        store = std::make_unique<PDFViewerShortcutStore>(h.suite, shortcutKey(), center);
        model = h.makeModel();
        root = std::make_unique<PDFViewerRootView>(
            model.get(), store.get(), versionText(), [this] { ++helpRequests; });
    }
    ~RootViewRig() {
        root.reset();
        model.reset();
        store.reset();
    }

    bool show(QSize size = QSize(PDFViewerRootView::kMinimumWidth, PDFViewerRootView::kMinimumHeight)) {
        root->resize(size);
        root->show();
        return QTest::qWaitForWindowExposed(root.get());
    }
    bool open(const QString& path) { return ViewerHarness::openAndWait(*model, path); }

    // Stores a shortcut document as another process would, then lets the store re-read it.
    void storeShortcutDocument(const QByteArray& json) {
        h.suite->setData(shortcutKey(), json);
        store->reload();
    }

    ViewerHarness h;
    NotificationCenter center;
    std::unique_ptr<PDFViewerShortcutStore> store;
    std::unique_ptr<PDFViewerModel> model;
    std::unique_ptr<PDFViewerRootView> root;
    int helpRequests = 0;
};
