#pragma once
// The maker's web server: the donation page, the product page and the change
// log all live there.

inline constexpr char kWebSiteHost[] = "ombrel.app";

inline constexpr char kDonatePath[] = "/donate";
inline constexpr char kProductPath[] = "/Ombrel/";
inline constexpr char kChangeLogPath[] = "/Ombrel/changelog.html";
