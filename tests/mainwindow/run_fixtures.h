#pragma once
// What the conversion-run and main-window tests share: a script and its SubRip text, a scripted
// Save prompt, and a place for odd files (FIFOs, links to devices).

#include "mainwindow/conversion_run.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace RunFixtures {

inline const QByteArray kScript =
    "[Events]\r\n"
    "Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello\\Nworld\r\n";
inline const QByteArray kSrt = "1\n00:00:01,500 --> 00:00:04,000\nHello\nworld\n";

// Answers Save prompts from a list of answers (none left: cancel) and records what was asked.
struct Prompter {
    QStringList folders;
    QStringList suggested;
    QStringList filters;
    QList<std::optional<QString>> answers;
    std::function<void()> onFirstPrompt;

    void install() {
        ConversionRunDetail::resetForTests();
        ConversionRun::setSavePrompt(
            [this](const QString& folder, const QString& name, const QString& filter) {
                folders << folder;
                suggested << name;
                filters << filter;
                if (suggested.size() == 1 && onFirstPrompt)
                    onFirstPrompt();
                return answers.isEmpty() ? std::optional<QString>() : answers.takeFirst();
            });
    }
    ~Prompter() {
        ConversionRun::setSavePrompt(nullptr);
        ConversionRunDetail::resetForTests();
    }
};

// The kinds of entry that are not regular files but may carry a script's name.
enum class OddFile { Fifo, LinkToDevZero, LinkToFifo };

// Makes one at path; LinkToFifo also makes the FIFO it points to, in targetFolder and with the
// same name. False when the system refused.
inline bool makeOddFile(OddFile kind, const QString& path, const QString& targetFolder) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (kind) {
    case OddFile::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case OddFile::LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case OddFile::LinkToFifo: {
        QDir().mkpath(targetFolder);
        const QString target = QDir(targetFolder).filePath(QFileInfo(path).fileName());
        return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0 &&
               QFile::link(target, path);
    }
    }
    return false;
}

} // namespace RunFixtures

Q_DECLARE_METATYPE(RunFixtures::OddFile)
