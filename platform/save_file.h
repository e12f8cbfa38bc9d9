#pragma once
// Writing a file so that an existing one is never lost: the new bytes go to a
// temporary file that replaces the target only once it is completely written.

#include <QByteArrayView>
#include <QString>

// Throws IOException with the system's reason ("Permission denied") when the
// file cannot be written; the target is then left exactly as it was.
void writeFileSafely(const QString& path, QByteArrayView bytes);
