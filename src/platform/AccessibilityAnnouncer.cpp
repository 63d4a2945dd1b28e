#include "platform/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>

namespace {
const char* const liveRegionName = "pdf-accessibility-live-region";
}

void LiveRegionAccessibilityAnnouncer::announce(const QString& message, int priority) {
    Q_UNUSED(priority); // AT-SPI has no priority for name changes
    QWidget* region = m_liveRegion;
    if (!region) {
        QWidget* window = QApplication::activeWindow();
        if (!window && m_home)
            window = m_home->window();
        if (!window)
            window = m_lastWindow;
        if (!window)
            return;
        m_lastWindow = window;
        region = window->findChild<QLabel*>(QString::fromLatin1(liveRegionName), Qt::FindDirectChildrenOnly);
        if (!region) {
            // A one-pixel label at the window's corner: present for the
            // accessibility tree, invisible to sighted users.
            auto* label = new QLabel(window);
            label->setObjectName(QString::fromLatin1(liveRegionName));
            label->setGeometry(0, 0, 1, 1);
            label->show();
            region = label;
        }
    }
    region->setAccessibleName(message);
    QAccessibleEvent event(region, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
