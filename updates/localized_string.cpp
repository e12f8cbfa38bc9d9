#include "updates/localized_string.h"

#include <QCoreApplication>

QString GetLocalizedString(const char* key, const char* englishDefault) {
    // qtTrId answers the id itself when no translator knows it.
    const QString translated = qtTrId(key);
    if (translated.isEmpty() || translated == QLatin1String(key))
        return QString::fromUtf8(englishDefault);
    return translated;
}
