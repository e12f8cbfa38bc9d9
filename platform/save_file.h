#pragma once
// Writing a file so that an existing one is never lost: the new bytes go to a
// temporary file that replaces the target only once it is completely written.

#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

enum class InPlace {
    Never,
    // A file the user may write, in a folder where no temporary file can be made, is written
    // over directly: the user's choice is honoured. Its old bytes are kept meanwhile and
    // written back should the new ones fail part-way.
    WhenFolderIsReadOnly,
};

// Links at path are followed to the file they end in, and that file's folder decides whether
// it is written in place. A target that exists and is not a regular file is refused ("Not a
// regular file", "Is a folder") before anything is opened for writing.
//
// Throws IOException with the system's reason ("Permission denied") when the file cannot be
// written; the target is then left exactly as it was. Only after a failed write in place that
// could not be undone does it differ, and then the exception's Consequence says so.
void writeFileSafely(const QString& path, QByteArrayView bytes, InPlace inPlace = InPlace::Never);

namespace SaveFileDetail {

// Writes bytes over the file at path, which must still be the regular file that checked
// describes (same device and inode): a last link at path is not followed, and anything else
// found there is refused untouched ("The file changed while it was being saved.").
void writeInPlace(const QString& path, const struct stat& checked, QByteArrayView bytes);

} // namespace SaveFileDetail
