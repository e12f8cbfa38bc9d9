#pragma once
// One run over the entries of a drop: the single-folder expansion, the name test, reading,
// decoding, converting, asking where to save and writing. No window is involved, so the main
// window only queues drops and starts runs, and a run can be tested on its own.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class ConversionRun {
public:
    // Asks where to save one result; answers the chosen path, or nothing when the user cancels.
    using SavePrompt =
        std::function<std::optional<QString>(const QString& suggestedName, const QString& filter)>;
    // Asked before each entry; true ends the walk quietly (its window was closed).
    using StopCheck = std::function<bool()>;

    static const QString kSubRipFilter;

    // Replaces the prompt of every run, so that tests can answer without a dialog; an empty
    // function restores the Save dialog.
    static void setSavePrompt(SavePrompt prompt);
    static std::optional<QString> defaultSavePrompt(const QString& suggestedName,
                                                    const QString& filter);

    // A drop of exactly one folder stands for that folder's direct children, in listing order
    // and with links resolved; any other drop is answered unchanged. Throws IOException naming
    // the folder when it cannot be listed.
    static QStringList expandSingleFolder(const QStringList& entries);

    // Whether the name ends in ".ass" or ".ssa", in any letter case.
    static bool isScriptName(const QString& name);

    // The file's bytes. Only a regular file is read (links followed); a FIFO or a device is
    // refused before anything is read from it, so it can neither block nor fill the memory.
    // Throws IOException "Could not read <path>: <reason>".
    static std::string readScript(const QString& path);

    // The SubRip text of the script at path. Throws IOException as readScript does, or a
    // RuntimeException "Could not convert <path>: <reason>" for whatever fails while decoding
    // or converting (out of memory included).
    static std::string convertScript(const QString& path);

    // Puts text at path; an existing file is replaced only once the new one is complete.
    // Throws IOException "Could not write <path>: <reason>".
    static void writeResult(const QString& path, const std::string& text);

    explicit ConversionRun(StopCheck stopped = {});

    // Converts every script among entries, in their order, and saves each where the user
    // picks; other entries are passed over without a message, a cancelled prompt skips only
    // its script. The first failure ends the walk and propagates; files saved before it stay.
    void walk(QStringList entries) const;

private:
    StopCheck mStopped;
};

namespace ConversionRunDetail {

// Runs fn. Whatever escapes it is raised again as a RuntimeException (an IOException stays
// one) whose message is "<action> <path>: <reason>", so that every report names the file, and
// names it once.
void namingPath(const QString& action, const QString& path, const std::function<void()>& fn);

} // namespace ConversionRunDetail
