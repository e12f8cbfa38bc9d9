#pragma once
// The program's own folder inside the user's application-data folder.

#include "ombrel_identity.h"

#include <QString>

namespace Globals {

// The application's reverse-DNS identifier; also the data folder's name.
inline constexpr const auto& kApplicationIdentifier = Identity::kBundleIdentifier;

// Names the data folder, symlinks followed. It neither checks that the folder exists nor creates
// it. Raises NilObjectException when the user's application-data folder is not available.
QString DataFolder();

} // namespace Globals
