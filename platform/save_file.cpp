#include "platform/save_file.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QSaveFile>

void writeFileSafely(const QString& path, QByteArrayView bytes, InPlace inPlace) {
    QSaveFile file(path);
    // Only where the temporary file cannot be made: anywhere else a failed write must leave
    // the old file whole.
    if (inPlace == InPlace::WhenFolderIsReadOnly) {
        const QFileInfo info(path);
        file.setDirectWriteFallback(!QFileInfo(info.absolutePath()).isWritable());
    }
    // Unbuffered, so that every short or failed write shows here: commit() does
    // not notice a failure while flushing its own buffer and would put a
    // truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IOException(file.errorString().toStdString());
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            throw IOException(file.errorString().toStdString()); // not committed: target kept
        written += count;
    }
    if (!file.commit())
        throw IOException(file.errorString().toStdString());
}
