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
    // Asks where to save one result, starting in folder with suggestedName; answers the chosen
    // path, or nothing when the user cancels.
    using SavePrompt = std::function<std::optional<QString>(
        const QString& folder, const QString& suggestedName, const QString& filter)>;
    // Asked before each entry; true ends the walk quietly (its window was closed).
    using StopCheck = std::function<bool()>;

    static const QString kSubRipFilter;

    // Replaces the prompt of every run, so that tests can answer without a dialog; an empty
    // function restores the Save dialog.
    static void setSavePrompt(SavePrompt prompt);
    // The Save dialog, opened in folder with suggestedName filled in and selected.
    static std::optional<QString>
    defaultSavePrompt(const QString& folder, const QString& suggestedName, const QString& filter);

    // Where the Save prompt for the script at path starts: the folder the user last saved into
    // while this process runs, or, before the first save (or when that folder has gone), the
    // script's own folder. Nothing of it is kept after the process ends.
    static QString saveFolderFor(const QString& scriptPath);

    // A drop of exactly one folder stands for that folder's direct children, in listing order
    // and each under its own path, links included, as a drop of them would give; any other drop
    // is answered unchanged. Throws IOException naming the folder when it cannot be listed.
    static QStringList expandSingleFolder(const QStringList& entries);

    // Whether the name ends in ".ass" or ".ssa", in any letter case.
    static bool isScriptName(const QString& name);

    // Every failure below is raised with the reason as its Message, the file as its File and a
    // Heading that says what failed: "Ombrel could not read a script", "Ombrel could not
    // convert a script", "Ombrel could not save a converted script".

    // The file's bytes, read straight into the string that is returned. Only a regular file is
    // read (links followed); a FIFO or a device is refused before anything is read from it, so
    // it can neither block nor fill the memory. Throws IOException.
    static std::string readScript(const QString& path);

    // The SubRip text of the script at path. Throws IOException as readScript does, or a
    // RuntimeException for whatever fails while decoding or converting (out of memory
    // included). Shows the busy cursor meanwhile, when there is a GUI application.
    static std::string convertScript(const QString& path);

    // Puts text at path, or at the file its links end in; an existing file is replaced only
    // once the new one is complete, except in a folder where no other file can be made: a
    // writable file there is written over in place, and its old bytes are written back should
    // that fail (when even that fails, the Consequence says so). A read-only file, a folder, a
    // FIFO or a device is refused before anything is opened for writing. Throws IOException.
    static void writeResult(const QString& path, const std::string& text);

    explicit ConversionRun(StopCheck stopped = {});

    // Converts every script among entries, in their order, and saves each where the user
    // picks; other entries are passed over without a message, a cancelled prompt skips only
    // its script. The first failure ends the walk and propagates, its Consequence saying (after
    // any consequence of its own) how many scripts after it were not converted; files saved
    // before it stay.
    void walk(QStringList entries) const;

private:
    StopCheck mStopped;
};

namespace ConversionRunDetail {

// Runs fn. Whatever escapes it is raised again as a RuntimeException (an IOException stays
// one) that carries heading and path (native separators) and, as its Message, the reason, so
// that every report says what failed and names the file once.
void naming(const QString& heading, const QString& path, const std::function<void()>& fn);

// "The remaining 3 scripts of this drop were not converted." for the scripts among entries
// after position index; empty when none remain.
QString remainingNotConverted(const QStringList& entries, qsizetype index);

// Forgets the folder last saved into, as at launch.
void resetForTests();

} // namespace ConversionRunDetail
