/*
 * Holds QtTest helpers for test files: writeBytes fails the running test through QVERIFY2 and
 * QCOMPARE, while readBytes never fails and returns a readable message in place of the contents.
 */
#include "tests/support/test_files.h"

#include <QFile>
#include <QtTest>

namespace TestSupport {

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path + ": " + file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable: " + file.errorString().toUtf8() + ")";
    return file.readAll();
}

} // namespace TestSupport
