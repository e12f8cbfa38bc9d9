#pragma once
// Writing a file so that an existing one is never lost: the new bytes go to a
// temporary file that replaces the target only once it is completely written.

#include <QByteArrayView>
#include <QString>

enum class InPlace {
    Never,
    // A file the user may write, in a folder where no temporary file can be made, is written
    // over directly: the user's choice is honoured, at the price of a partly written file
    // should the write fail midway.
    WhenFolderIsReadOnly,
};

// Throws IOException with the system's reason ("Permission denied") when the
// file cannot be written; the target is then left exactly as it was, unless it
// was being written in place.
void writeFileSafely(const QString& path, QByteArrayView bytes, InPlace inPlace = InPlace::Never);
