#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace lumisona::pictures {

// Where templates are found. The templates path is a folder that holds a folder named
// "Plantillas"; the two are joined as they stand, so the path ends with a separator.
namespace templates {

// The folder holding the "Plantillas" installed with the program (beside its other
// files), with a trailing separator.
QString installedFolder(const QString& programDirectory);
// The folder the browser shows first: path + "Plantillas" when that exists, else the path
// itself when it exists, else nothing (the templates cannot be found).
QString startFolder(const QString& templatesPath);

// A place the browser offers to start from, in place of a drive.
struct Place {
    QString name; // what the list shows
    QString path; // its root folder
};
// The home folder, the installed templates and the mounted volumes a person browses
// (no system or pseudo file systems), each once.
std::vector<Place> places(const QString& installedTemplates);
// The place whose root holds `path` most closely, or -1.
int placeHolding(const std::vector<Place>& places, const QString& path);

// The pictures a template can be: "*.bmp" and "*.BMP", by name.
QStringList templateFiles(const QString& folder);
// Only these are shown in the preview.
bool isPreviewable(const QString& path);

} // namespace templates

} // namespace lumisona::pictures
