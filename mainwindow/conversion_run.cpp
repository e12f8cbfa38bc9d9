#include "mainwindow/conversion_run.h"

#include "conversion/replace_extension.h"
#include "conversion/srt.h"
#include "platform/errors.h"
#include "platform/read_file.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>

#include <cerrno>
#include <exception>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

ConversionRun::SavePrompt& savePrompt() {
    static ConversionRun::SavePrompt prompt = &ConversionRun::defaultSavePrompt;
    return prompt;
}

// The folder of the last successful save in this process; empty before it.
QString& lastSaveFolder() {
    static QString folder;
    return folder;
}

// The wait cursor for as long as it lives, so that it goes again whatever way its scope ends.
class BusyCursor {
public:
    BusyCursor() : mShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (mShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (mShown)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool mShown;
};

QString systemReason(int error) {
    return qt_error_string(error);
}

// Reasons only: the caller puts the path in front.
std::string readRegularFile(const QString& path) {
    // Non-blocking, so that a FIFO cannot hold the open until some writer comes; what was
    // opened is then checked on the descriptor itself, so a file swapped in meanwhile is too.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw IOException(systemReason(errno).toStdString());
    const FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw IOException(systemReason(errno).toStdString());
    if (S_ISDIR(info.st_mode))
        throw IOException("Is a folder");
    if (!S_ISREG(info.st_mode))
        throw IOException("Not a regular file");
    clearNonBlocking(file.get());

    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    // Short when it shrank meanwhile.
    bytes.resize(readUpTo(file.get(), bytes.data(), bytes.size()));
    // It may also have grown meanwhile: read on to its end.
    char tail[16 * 1024];
    for (std::size_t count; (count = readUpTo(file.get(), tail, sizeof tail)) > 0;)
        bytes.append(tail, count);
    return bytes;
}

} // namespace

namespace ConversionRunDetail {

void naming(const QString& heading, const QString& path, const std::function<void()>& fn) {
    const auto described = [&](RuntimeException& error) -> RuntimeException& {
        error.Heading = heading.toStdString();
        error.File = QDir::toNativeSeparators(path).toStdString();
        return error;
    };
    try {
        fn();
    } catch (RuntimeException& error) {
        if (error.Message.empty())
            error.Message = "error " + std::to_string(error.ErrorNumber);
        described(error);
        throw; // keeps its class: an IOException stays one
    } catch (const std::bad_alloc&) {
        RuntimeException error("Out of memory");
        throw described(error);
    } catch (const std::exception& e) {
        RuntimeException error(e.what());
        throw described(error);
    } catch (...) {
        RuntimeException error("Unknown error");
        throw described(error);
    }
}

QString remainingNotConverted(const QStringList& entries, qsizetype index) {
    qsizetype count = 0;
    for (qsizetype i = index + 1; i < entries.size(); ++i) {
        if (ConversionRun::isScriptName(QFileInfo(entries[i]).fileName()))
            ++count;
    }
    if (count == 0)
        return {};
    if (count == 1)
        return QStringLiteral("The remaining script of this drop was not converted.");
    return QStringLiteral("The remaining %1 scripts of this drop were not converted.").arg(count);
}

void resetForTests() {
    lastSaveFolder().clear();
}

} // namespace ConversionRunDetail

using ConversionRunDetail::naming;

namespace {

const QString kReadHeading = QStringLiteral("Ombrel could not read a script");
const QString kConvertHeading = QStringLiteral("Ombrel could not convert a script");
const QString kWriteHeading = QStringLiteral("Ombrel could not save a converted script");

} // namespace

const QString ConversionRun::kSubRipFilter = QStringLiteral("SubRip/SRT Subtitles (*.srt)");

void ConversionRun::setSavePrompt(SavePrompt prompt) {
    savePrompt() = prompt ? std::move(prompt) : SavePrompt(&ConversionRun::defaultSavePrompt);
}

std::optional<QString> ConversionRun::defaultSavePrompt(const QString& folder,
                                                        const QString& suggestedName,
                                                        const QString& filter) {
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("srt"));
    dialog.setDirectory(folder);
    dialog.selectFile(suggestedName);
    // Selected, so that typing replaces it, as in the platforms' own Save dialogs.
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

QStringList ConversionRun::expandSingleFolder(const QStringList& entries) {
    if (entries.size() != 1 || !QFileInfo(entries.first()).isDir())
        return entries;
    const QString folder = entries.first();
    QDir dir(folder);
    if (!dir.isReadable()) {
        IOException error("Permission denied");
        error.Heading = "Ombrel could not open the dropped folder";
        error.File = QDir::toNativeSeparators(folder).toStdString();
        error.Consequence = "No script of this drop was converted.";
        throw error;
    }
    QStringList children;
    const QFileInfoList listing = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name | QDir::LocaleAware);
    // Each under its own name, as if it had been dropped itself: a link's name is tested and
    // its folder starts the Save dialog; reading follows it.
    for (const QFileInfo& entry : listing)
        children << entry.filePath();
    return children;
}

QString ConversionRun::saveFolderFor(const QString& scriptPath) {
    const QString& last = lastSaveFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QFileInfo(scriptPath).absolutePath();
}

bool ConversionRun::isScriptName(const QString& name) {
    const QString tail = name.right(4);
    return tail.compare(QLatin1String(".ass"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String(".ssa"), Qt::CaseInsensitive) == 0;
}

std::string ConversionRun::readScript(const QString& path) {
    std::string bytes;
    naming(kReadHeading, path, [&] { bytes = readRegularFile(path); });
    return bytes;
}

std::string ConversionRun::convertScript(const QString& path) {
    const BusyCursor busy;
    std::string bytes = readScript(path);
    std::string srt;
    // The bytes are handed on, not copied: the peak is the script plus its SubRip text.
    naming(kConvertHeading, path, [&] { srt = SRT::FromAss(SRT::DecodeScript(std::move(bytes))); });
    return srt;
}

void ConversionRun::writeResult(const QString& path, const std::string& text) {
    naming(kWriteHeading, path, [&] {
        // QSaveFile's own reason for this case names the path again. Whatever is not a
        // regular file is refused as such by the writer.
        const QFileInfo existing(path);
        if (existing.isFile() && !existing.isWritable())
            throw IOException("The file is read-only.");
        writeFileSafely(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                        InPlace::WhenFolderIsReadOnly);
    });
}

ConversionRun::ConversionRun(StopCheck stopped) : mStopped(std::move(stopped)) {}

void ConversionRun::walk(QStringList entries) const {
    const QString filter = kSubRipFilter;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        if (mStopped && mStopped())
            return;
        if (!isScriptName(QFileInfo(entry).fileName()))
            continue;
        try {
            // Read and converted before the prompt: every prompt stands for a converted script.
            const std::string srt = convertScript(entry);
            const QString suggested =
                QString::fromStdString(Globals::ReplaceExtension(entry.toStdString(), "srt"));
            const std::optional<QString> chosen =
                savePrompt()(saveFolderFor(entry), suggested, filter);
            if (!chosen || chosen->isEmpty())
                continue;
            writeResult(*chosen, srt);
            lastSaveFolder() = QFileInfo(*chosen).absolutePath();
        } catch (RuntimeException& error) {
            // A consequence of its own (an old file that could not be restored) comes first.
            const std::string remaining =
                ConversionRunDetail::remainingNotConverted(entries, i).toStdString();
            if (!error.Consequence.empty() && !remaining.empty())
                error.Consequence += ' ';
            error.Consequence += remaining;
            throw;
        }
    }
}
