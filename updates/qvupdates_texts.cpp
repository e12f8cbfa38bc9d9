/*
 * Supplies the user-visible texts of the update window and checker, each a static member asking
 * GetLocalizedString for its key and getting the English literal back when no installed translator
 * has it.
 */
#include "updates/localized_string.h"
#include "updates/qvupdates.h"

// Each key is "QVUpdates." followed by the constant's name, case included.

QString QVUpdates::Cancel() {
    return GetLocalizedString("QVUpdates.Cancel", "Cancel");
}

QString QVUpdates::Check_at_launch() {
    // A translation wider than the design's 230-unit check box widens the bottom row and the
    // window through fitToFont rather than being clipped.
    return GetLocalizedString("QVUpdates.Check_at_launch", "Automatically check for updates");
}

QString QVUpdates::Check_For_Updates() {
    return GetLocalizedString("QVUpdates.Check_For_Updates", "Check For Updates");
}

QString QVUpdates::kClose() {
    return GetLocalizedString("QVUpdates.kClose", "Close");
}

QString QVUpdates::Open_Website() {
    return GetLocalizedString("QVUpdates.Open_Website", "Open Website");
}

QString QVUpdates::Software_Update() {
    return GetLocalizedString("QVUpdates.Software_Update", "Software Update");
}

QString QVUpdates::This_version_current() {
    return GetLocalizedString("QVUpdates.This_version_current",
                              "This software is the latest version.");
}

QString QVUpdates::Update_Available() {
    return GetLocalizedString("QVUpdates.Update_Available",
                              "An update for this software is available!");
}

QString QVUpdates::Update_Available_explanation() {
    // Version() replaces every "%version%" with the running version, so each translation must keep
    // that token unchanged.
    return GetLocalizedString(
        "QVUpdates.Update_Available_explanation",
        "You have version %version%. Would you like to open the website to download the update?");
}
