#pragma once

#include "app/LumisonaApp.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace lumisona::support {

// The program started as at launch, on the test MIDI system and a settings file of its
// own in a temporary folder (written first when the test gives its contents).
struct StartedProgram {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("settings.reg"));
    midi::TestMidiSystem midi;
    std::unique_ptr<app::LumisonaApp> app;

    explicit StartedProgram(QStringList outputs = {QStringLiteral("Salida A"), QStringLiteral("Salida B")},
                            QStringList inputs = {QStringLiteral("Entrada A")}, const QByteArray& storedSettings = {})
        : midi(std::move(outputs), std::move(inputs))
    {
        if (!storedSettings.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(storedSettings);
        }
        start();
    }

    // Starts (again), reading the settings the last run left.
    void start()
    {
        app.reset();
        app = std::make_unique<app::LumisonaApp>(midi, path);
        app->createWindows();
        app->initialiseMainWindow();
        midi.clearMessages();
    }

    events::SpecialEventList& events() { return app->score().events(); }

    QByteArray savedFile() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace lumisona::support
