#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// One link of a page, its target already resolved. Plain value; any thread.
struct PdfLink {
    enum class Kind {
        Page,    // a place in this document (explicit or named destination)
        Web,     // an http, https or mailto address, opened by the desktop
        Blocked, // a launch action, a file, another document or scheme: never followed
        Broken,  // an internal destination that leads nowhere
    };

    // In page space (see PdfTypes.h), within the page's media box.
    QRectF rect;
    Kind kind = Kind::Broken;
    // Page: the target page's index.
    int targetPage = -1;
    // Page: the point that goes to the top-left of the window, in the target
    // page's page space; nothing when the destination names only the page.
    std::optional<QPointF> targetPoint;
    // Web and Blocked: the address as the file gives it.
    QString uri;

    // At most this many links of one page are read; more are ignored.
    static constexpr int kMaximumPerPage = 5000;
    // Budgets measured on the file's own strings before anything is copied
    // (see MupdfLinkBudget.h): a link whose address is longer is left out, and
    // a page's links stop once their addresses (and a small record each) reach
    // the page's budget.
    static constexpr int kMaximumAddressBytes = 8 * 1024;
    static constexpr int kMaximumPageAddressBytes = 1024 * 1024;
};
