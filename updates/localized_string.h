#pragma once
// Localised texts: Qt's installed translators are asked for the key (id-based .qm files made
// with `lrelease -idbased`); when none translates it, the English default stored in the code
// answers. English therefore never depends on a translation file.

#include <QString>

QString GetLocalizedString(const char* key, const char* englishDefault);
