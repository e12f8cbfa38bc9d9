#include "settings/data_folder.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Globals {

QString DataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        throw NilObjectException("The user's application-data folder is not available.");
    }
    const QString path = QDir(base).filePath(QString::fromLatin1(kApplicationIdentifier));
    // canonicalFilePath() is empty while the folder is missing; the plain path names it then.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace Globals
