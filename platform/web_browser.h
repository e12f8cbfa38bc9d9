#pragma once
// Opening a web page in the user's default browser.

#include <QUrl>

// Hands url to the desktop. Throws IOException naming the address when the desktop cannot open
// it (no browser configured), under the heading "Ombrel could not open a web page", so the
// report tells the user where to go by hand.
void GotoURL(const QUrl& url);
