#pragma once
// Menu item names: the only link between an item and its handler. Every place that builds,
// binds or dispatches an item uses these, so a misspelt name fails to compile instead of
// leaving a greyed-out item.

#include <QLatin1StringView>

namespace MenuNames {

inline constexpr QLatin1StringView FileMenu{"FileMenu"};
inline constexpr QLatin1StringView FileOpen{"FileOpen"};
inline constexpr QLatin1StringView UntitledSeparator1{"UntitledSeparator1"};
inline constexpr QLatin1StringView FileClose{"FileClose"};
inline constexpr QLatin1StringView FileQuit{"FileQuit"};

inline constexpr QLatin1StringView EditMenu{"EditMenu"};
inline constexpr QLatin1StringView EditUndo{"EditUndo"};
inline constexpr QLatin1StringView EditSeparator1{"EditSeparator1"};
inline constexpr QLatin1StringView EditCut{"EditCut"};
inline constexpr QLatin1StringView EditCopy{"EditCopy"};
inline constexpr QLatin1StringView EditPaste{"EditPaste"};
inline constexpr QLatin1StringView EditClear{"EditClear"};
inline constexpr QLatin1StringView EditSeparator2{"EditSeparator2"};
inline constexpr QLatin1StringView EditSelectAll{"EditSelectAll"};

inline constexpr QLatin1StringView HelpMenu{"HelpMenu"};
inline constexpr QLatin1StringView HelpAbout{"HelpAbout"};
inline constexpr QLatin1StringView HelpDonate{"HelpDonate"};
inline constexpr QLatin1StringView UntitledSeparator0{"UntitledSeparator0"};
inline constexpr QLatin1StringView HelpCheckforUpdates{"HelpCheckforUpdates"};

} // namespace MenuNames
