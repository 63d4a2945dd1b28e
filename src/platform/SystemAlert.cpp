/*
 * Beeps only when the running application is a QApplication.
 */
#include "platform/SystemAlert.h"

#include <QApplication>

void ApplicationSystemAlert::beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
