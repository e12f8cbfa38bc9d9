/*
 * Builds the site's addresses on an https base for kWebSiteHost. OMBREL_WEB_BASE replaces that
 * base only when it names an http or https loopback address. webSiteUrl appends a page path to
 * whichever base applies.
 */
#include "platform/web_site.h"

#include <QHostAddress>
#include <QtGlobal>

namespace {

bool isLoopbackWebAddress(const QUrl& url) {
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString host = url.host();
    // Besides localhost, only literal addresses qualify: any other host name gives a null
    // QHostAddress, which is not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

QUrl webSiteBase() {
    QUrl base;
    base.setScheme(QStringLiteral("https"));
    base.setHost(QString::fromLatin1(kWebSiteHost));

    const QByteArray override = qgetenv("OMBREL_WEB_BASE");
    if (override.isEmpty())
        return base;
    QUrl local(QString::fromUtf8(override), QUrl::StrictMode);
    if (!isLoopbackWebAddress(local)) {
        // The warning is printed once per process, though every call with a rejected value falls
        // back.
        static bool warned = false;
        if (!warned) {
            warned = true;
            qWarning("OMBREL_WEB_BASE ignored: only http or https addresses on a loopback host "
                     "are accepted");
        }
        return base;
    }
    // The pages' paths are absolute: a trailing slash of the base must not double.
    QString path = local.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    local.setPath(path);
    return local;
}

QUrl webSiteUrl(const char* path) {
    QUrl url = webSiteBase();
    url.setPath(url.path() + QString::fromLatin1(path));
    return url;
}
