#pragma once
// The real scripts of OMBREL_CORPUS_DIR as rows of a QtTest table: one row per script with its
// path, or a single row with an empty path when there are none (the test then skips).

#include <QDir>
#include <QtTest>

inline void addCorpusRows() {
    QTest::addColumn<QString>("path");
    const QString folder = qEnvironmentVariable("OMBREL_CORPUS_DIR");
    const QFileInfoList files =
        folder.isEmpty() ? QFileInfoList()
                         : QDir(folder).entryInfoList({"*.ass", "*.ssa"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QTest::newRow("no corpus") << QString();
    for (const QFileInfo& file : files)
        QTest::newRow(qPrintable(file.fileName())) << file.filePath();
}
