#pragma once

class QCoreApplication;

// Qt's own texts (file dialog, message-box buttons, context menus of text
// fields) in Simplified Chinese, like the rest of the interface: loads
// qtbase_zh_CN.qm from Qt's translations folder (Debian: qt6-translations-l10n)
// into the application. The translator is a child of the application.
//
// Thread: main thread, after the application object exists. Answers whether
// the catalogue was found and installed; without it Qt's texts stay English.
namespace QtTranslations {
bool install(QCoreApplication& application);
}
