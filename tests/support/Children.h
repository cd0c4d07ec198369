#pragma once

#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace lumisona::support {

// A window's control by its object name, as a test reaches it. A missing control ends the
// test run at once with its name: every later step would only fail less clearly.
template <typename T>
T* child(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found) {
        std::fprintf(stderr, "%s has no control named %s\n", qPrintable(window.objectName()), qPrintable(name));
        std::abort();
    }
    return found;
}

} // namespace lumisona::support
