#pragma once
// The maker's web server: the donation page, the product page and the change log all live there.

#include <QUrl>

inline constexpr char kWebSiteHost[] = "ombrel.app";

inline constexpr char kDonatePath[] = "/donate";
inline constexpr char kProductPath[] = "/Ombrel/";
inline constexpr char kChangeLogPath[] = "/Ombrel/changelog.html";

// "https://ombrel.app", unless OMBREL_WEB_BASE names an http or https address on a loopback host
// (127.0.0.1, ::1, localhost): tests and local trials serve the pages from there. Any other value
// is ignored with one warning, so the variable can never send the program to a foreign server.
QUrl webSiteBase();

// The page at path on the web server, e.g. webSiteUrl(kChangeLogPath).
QUrl webSiteUrl(const char* path);
