#pragma once
// The settings store: one JSON object kept in memory and mirrored in "settings.json" in the data
// folder. The store knows no keys; callers name them and give the defaults. Its state is
// process-wide and it is used from the main thread only.

#include "platform/errors.h"

#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>

namespace QVSettings {

class SettingsException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

// Reads "settings.json" from the data folder. A missing, empty or blank file gives an empty
// object and writes nothing. On failure the previously loaded document stays and the file on
// disk is left alone.
void Load();

// The key's value, or defaultValue when nothing is loaded or the key is absent.
QJsonValue Get(const QString& key, const QJsonValue& defaultValue);

// Stores the value under the key and, unless mbBelaySave is true, saves. The value stays in
// memory even when the save fails.
void Set(const QString& key, const QJsonValue& value);

// Replaces "settings.json" with the document's indented JSON text. The old file stays intact
// until the new text is complete on disk.
void Save();

// While true, Set changes only the document in memory; a successful Save sets it back to false.
extern bool mbBelaySave;

namespace detail {

// fixedText followed directly by the caught error's message.
std::string wrappedMessage(std::string_view fixedText, const RuntimeException& error);

// Back to the state at launch: nothing loaded, no settings file known, mbBelaySave false.
void resetForTests();

} // namespace detail

} // namespace QVSettings
