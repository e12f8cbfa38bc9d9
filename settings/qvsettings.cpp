#include "settings/qvsettings.h"

#include "settings/data_folder.h"

#include "platform/save_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <optional>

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

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IOException(file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw IOException(file.errorString().toStdString());
    }
    return bytes;
}

QJsonDocument parse(const QByteArray& text) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        throw JSONException(
            (error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset))
                .toStdString());
    }
    return document;
}

// The loaded document's object. A file whose top level is an array loads, but has no keys.
QJsonObject loadedObject() {
    if (!mjsSettings->isObject()) {
        raise(kNotAnObject);
    }
    return mjsSettings->object();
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
    }

    // A byte-order mark is no content: a file of just a mark and white space is blank too.
    if (text.startsWith("\xEF\xBB\xBF")) {
        text.remove(0, 3);
    }
    if (text.trimmed().isEmpty()) {
        mjsSettings = QJsonDocument(QJsonObject());
        return;
    }

    try {
        mjsSettings = parse(text);
    } catch (const JSONException& error) {
        raise(detail::wrappedMessage(kParseFailed, error));
    }
}

QJsonValue Get(const QString& key, const QJsonValue& defaultValue) {
    if (!mjsSettings) {
        return defaultValue;
    }
    const QJsonObject object = loadedObject();
    const auto found = object.constFind(key);
    return found == object.constEnd() ? defaultValue : *found;
}

void Set(const QString& key, const QJsonValue& value) {
    if (!mjsSettings) {
        raise(kNotLoaded);
    }
    QJsonObject object = loadedObject();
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
