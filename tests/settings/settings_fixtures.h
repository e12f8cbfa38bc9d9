#pragma once
// What both settings suites need: the store's exact messages and a way to read them.

#include "settings/data_folder.h"
#include "settings/qvsettings.h"

#include <QString>

namespace SettingsFixtures {

using namespace Qt::StringLiterals;

inline const QString kNotLoaded = u"Could not set value, settings haven't been loaded."_s;

// The message of the SettingsException that fn raises, decoded from UTF-8.
template <typename Fn> QString settingsError(Fn&& fn) {
    try {
        fn();
    } catch (const QVSettings::SettingsException& error) {
        return QString::fromStdString(error.Message);
    }
    return u"(nothing raised)"_s;
}

inline QString settingsPath() {
    return Globals::DataFolder() + u"/settings.json"_s;
}

} // namespace SettingsFixtures
