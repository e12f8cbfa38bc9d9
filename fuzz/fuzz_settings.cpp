// The settings store on any settings.json. Load either succeeds or raises
// SettingsException; either way it writes nothing. After a Set the file loads
// again, gives back the value set, and one more load and save write the very
// same bytes.

#include "fuzz/check.h"
#include "settings/data_folder.h"
#include "settings/qvsettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QString settingsPath;

QByteArray readFile() {
    QFile file(settingsPath);
    require(file.open(QIODevice::ReadOnly), "the settings file can be read back");
    return file.readAll();
}

void writeFile(const QByteArray& bytes) {
    QFile file(settingsPath);
    require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
            "the input can be written");
}

bool loads() {
    try {
        QVSettings::Load();
        return true;
    } catch (const QVSettings::SettingsException&) {
        return false;
    }
}

bool sets(const QString& key, const QJsonValue& value) {
    try {
        QVSettings::Set(key, value);
        return true;
    } catch (const QVSettings::SettingsException&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A home of its own: the data folder lies under it, the user's is never touched.
    static QTemporaryDir home;
    require(home.isValid(), "a temporary home");
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    require(QDir().mkpath(Globals::DataFolder()), "the data folder");
    settingsPath = Globals::DataFolder() + QStringLiteral("/settings.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QVSettings::detail::resetForTests();
    writeFile(input);
    if (!loads()) {
        require(readFile() == input, "a failed load leaves the file as it was");
        return 0;
    }
    require(readFile() == input, "a load writes nothing");

    // A value made of the input itself, so that odd text reaches the writer.
    const QString key = QStringLiteral("Fuzz");
    const QJsonValue value(QString::fromUtf8(input.left(64)));
    // Only an object loads, so every loaded document takes a key.
    require(sets(key, value), "a loaded document takes a set");
    const QByteArray saved = readFile();

    QVSettings::detail::resetForTests();
    require(loads(), "what the store wrote loads again");
    require(QVSettings::Get(key, QJsonValue()) == value, "the value set reads back");
    require(sets(key, value), "a reloaded document takes a set");
    require(readFile() == saved, "a load and a save keep the file byte for byte");
    return 0;
}
