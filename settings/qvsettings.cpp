#include "settings/qvsettings.h"

#include "settings/data_folder.h"

#include "platform/read_file.h"
#include "platform/save_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QVSettings {

bool mbBelaySave = false;

namespace {

constexpr std::string_view kFileWasNil =
    "Settings file was nil. Application Support folder must not exist.";
constexpr std::string_view kReadFailed = "Could not read settings file. IOException: ";
constexpr std::string_view kParseFailed = "Could not parse settings file. JSONException: ";
constexpr std::string_view kNotLoaded = "Could not set value, settings haven't been loaded.";
constexpr std::string_view kWriteFailed = "Failed to write settings file. IOException: ";
constexpr std::string_view kNotAnObject = "Settings file does not hold a JSON object.";

// The settings file; empty while unknown.
std::optional<QString> mfSettings;
// The settings document; empty while nothing is loaded.
std::optional<QJsonDocument> mjsSettings;

// A settings path that names a FIFO, a device or a socket.
struct NotRegularFile {};

[[noreturn]] void raise(std::string_view message) {
    throw SettingsException(std::string(message));
}

// "settings.json" in the data folder, symlinks followed; nothing while the folder is missing.
std::optional<QString> settingsFileIn(const QString& folder) {
    if (!QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("settings.json"));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

[[noreturn]] void raiseSystemError() {
    throw IOException(QString::fromLocal8Bit(std::strerror(errno)).toStdString());
}

// The whole file, when it is a regular one after links are followed. It is
// opened without blocking, so that a FIFO cannot hang the launch, and checked
// before reading, so that a device such as /dev/zero is never read endlessly.
QByteArray readWhole(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        raiseSystemError();
    }
    QFile file;
    // From here on the QFile closes the descriptor, also when this throws.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IOException(file.errorString().toStdString());
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        raiseSystemError();
    }
    if (S_ISDIR(status.st_mode)) {
        throw IOException("file to open is a directory");
    }
    if (!S_ISREG(status.st_mode)) {
        throw NotRegularFile();
    }
    clearNonBlocking(fd);
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    // Short when it shrank meanwhile.
    bytes.truncate(static_cast<qsizetype>(readUpTo(fd, bytes.data(), std::size_t(bytes.size()))));
    // It may also have grown meanwhile: read on to its end.
    char tail[4096];
    for (std::size_t count; (count = readUpTo(fd, tail, sizeof tail)) > 0;) {
        bytes.append(tail, static_cast<qsizetype>(count));
    }
    return bytes;
}

// Qt's JSON reader drops a U+FEFF that starts a string, taking it for a
// byte-order mark, so such a key would read as absent and lose its mark on the
// next save. Inside strings the character is handed over as its escape, which
// the reader keeps; the writer gives it back as the same three bytes. The
// positions of the escapes let an error offset be told in the file's bytes.
QByteArray escapeMarksInStrings(const QByteArray& text, std::vector<qsizetype>& escapes) {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    if (!text.contains(kMark)) {
        return text;
    }
    QByteArray out;
    out.reserve(text.size() + 64);
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString && c == '\\' && i + 1 < text.size()) {
            out.append(c).append(text[++i]);
            continue;
        }
        if (c == '"') {
            inString = !inString;
        } else if (inString && QByteArrayView(text).sliced(i).startsWith(kMark)) {
            out.append("\\ufeff");
            escapes.push_back(out.size());
            i += 2;
            continue;
        }
        out.append(c);
    }
    return out;
}

QJsonDocument parse(const QByteArray& file) {
    std::vector<qsizetype> escapes;
    const QByteArray text = escapeMarksInStrings(file, escapes);
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // Each escape before the error is three bytes longer than the mark.
        const auto before = std::upper_bound(escapes.begin(), escapes.end(), error.offset);
        const qsizetype offset = error.offset - 3 * (before - escapes.begin());
        throw JSONException(
            (error.errorString() + QStringLiteral(" at offset ") + QString::number(offset))
                .toStdString());
    }
    return document;
}

} // namespace

void Load() {
    mfSettings = settingsFileIn(Globals::DataFolder());
    if (!mfSettings) {
        raise(kFileWasNil);
    }
    if (!QFileInfo::exists(*mfSettings)) {
        mjsSettings = QJsonDocument(QJsonObject());
        return;
    }

    QByteArray text;
    try {
        text = readWhole(*mfSettings);
    } catch (const IOException& error) {
        raise(detail::wrappedMessage(kReadFailed, error));
    } catch (const NotRegularFile&) {
        raise("Could not read " + mfSettings->toStdString() + ": not a regular file");
    }

    // A byte-order mark is no content: a file of just a mark and white space is blank too. The
    // mark stays in what is parsed (the reader skips it), so error offsets count the file's bytes.
    QByteArrayView content(text);
    if (content.startsWith("\xEF\xBB\xBF")) {
        content = content.sliced(3);
    }
    if (content.trimmed().isEmpty()) {
        mjsSettings = QJsonDocument(QJsonObject());
        return;
    }

    QJsonDocument document;
    try {
        document = parse(text);
    } catch (const JSONException& error) {
        raise(detail::wrappedMessage(kParseFailed, error));
    }
    // An array has no keys to read or to add to: such a file is as unusable as a broken one,
    // and is left as it is in the same way.
    if (!document.isObject()) {
        raise(kNotAnObject);
    }
    mjsSettings = std::move(document);
}

QJsonValue Get(const QString& key, const QJsonValue& defaultValue) {
    if (!mjsSettings) {
        return defaultValue;
    }
    const QJsonObject object = mjsSettings->object();
    const auto found = object.constFind(key);
    return found == object.constEnd() ? defaultValue : *found;
}

void Set(const QString& key, const QJsonValue& value) {
    if (!mjsSettings) {
        raise(kNotLoaded);
    }
    QJsonObject object = mjsSettings->object();
    object.insert(key, value);
    mjsSettings->setObject(object);
    if (!mbBelaySave) {
        Save();
    }
}

void Save() {
    // With nothing loaded, writing would replace a file that failed to load with an empty
    // object; that file is the user's to repair.
    if (!mfSettings || !mjsSettings) {
        raise(kNotLoaded);
    }
    try {
        writeFileSafely(*mfSettings, mjsSettings->toJson(QJsonDocument::Indented));
    } catch (const IOException& error) {
        raise(detail::wrappedMessage(kWriteFailed, error));
    }
    mbBelaySave = false;
}

namespace detail {

std::string wrappedMessage(std::string_view fixedText, const RuntimeException& error) {
    return std::string(fixedText) + error.Message;
}

void resetForTests() {
    mfSettings.reset();
    mjsSettings.reset();
    mbBelaySave = false;
}

} // namespace detail

} // namespace QVSettings
