/*
 * Turns a failed desktop open into an IOException whose Heading the guarded report shows in place
 * of its default.
 */
#include "platform/web_browser.h"

#include "platform/errors.h"

#include <QDesktopServices>

void GotoURL(const QUrl& url) {
    if (!QDesktopServices::openUrl(url)) {
        // The address is shown fully encoded.
        IOException error("No web browser could open " +
                          url.toString(QUrl::FullyEncoded).toStdString() +
                          ". Open this address in a browser by hand.");
        error.Heading = "Ombrel could not open a web page";
        throw error;
    }
}
