#include "platform/DesktopLinks.h"

#include <QDesktopServices>
#include <QStandardPaths>

// GIO's headers name a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// An application registered (as default, or at all) for "x-scheme-handler/<scheme>".
bool desktopHasApplicationFor(const QString& scheme) {
    const QByteArray name = scheme.toUtf8();
    GAppInfo* info = g_app_info_get_default_for_uri_scheme(name.constData());
    if (!info)
        return false;
    g_object_unref(info);
    return true;
}

} // namespace

namespace DesktopLinks {

bool hasHandlerFor(const QString& schemeText) {
    const QString scheme = schemeText.toLower();
    if (scheme.isEmpty())
        return false;
    if (desktopHasApplicationFor(scheme))
        return true;
    if (!isWebScheme(scheme))
        return false;
    // xdg-open's own fallbacks for web addresses when no association exists.
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    return !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty();
}

OpenResult open(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!hasHandlerFor(scheme))
        return isWebScheme(scheme) ? OpenResult::NoBrowser : OpenResult::NoHandler;
    return QDesktopServices::openUrl(url) ? OpenResult::Opened : OpenResult::NotOpened;
}

} // namespace DesktopLinks
