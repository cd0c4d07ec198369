#pragma once

#include <QString>

namespace lumisona::core {
class Result;
} // namespace lumisona::core

namespace lumisona::app {

// The save dialogs ask before replacing the file named as typed; when the program adds the
// extension afterwards, replacing that file is asked here (No by default). False when the
// user says no.
bool mayReplaceWithExtension(const QString& path);

// Shows what went wrong, if anything, in an error box. True when nothing did.
bool toldIfFailed(const core::Result& result);

// The filters of the picture formats, for the open and save dialogs.
QString pictureFilter();

} // namespace lumisona::app
