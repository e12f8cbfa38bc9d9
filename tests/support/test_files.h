#pragma once
// Files written and read back by tests.

#include <QByteArray>
#include <QString>

namespace TestSupport {

// Writes bytes to path, replacing what was there; a failure fails the running test.
void writeBytes(const QString& path, const QByteArray& bytes);

// The file's bytes, or "(unreadable: <reason>)" when it cannot be read (a missing file too).
QByteArray readBytes(const QString& path);

} // namespace TestSupport
