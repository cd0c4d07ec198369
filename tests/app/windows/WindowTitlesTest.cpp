#include "app/ApplicationSetup.h"
#include "app/LumisonaApp.h"
#include "app/view/MainWindow.h"
#include "app/view/PreferencesDialog.h"
#include "midi/view/InstrumentsDialog.h"
#include "midi/view/MidiDevicesDialog.h"
#include "support/StartedProgram.h"
#include "support/ToolRun.h"
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace lumisona::app {

namespace {

// The title the X server holds for a window, as a window manager or xprop reads it.
QString serverTitle(const QWidget& window)
{
    const support::ToolResult xprop = support::runTool(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_NAME")}, 5000);
    if (!xprop.finished)
        return QStringLiteral("<xprop did not answer>");
    const QString out = QString::fromUtf8(xprop.standardOutput).trimmed();
    const qsizetype first = out.indexOf(u'"');
    const qsizetype last = out.lastIndexOf(u'"');
    if (first < 0 || last <= first)
        return QStringLiteral("<no title: %1>").arg(out);
    return out.mid(first + 1, last - first - 1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
}

} // namespace

// Window titles as the user sees them under a real X server. Qt's X11 platform appends
// the application's display name to titles that do not end with it; the offscreen
// platform never shows that, so these tests need a display (run under xvfb-run).
class WindowTitlesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowsCarryExactlyTheirTitles();
    void messageBoxesCarryExactlyTheirTitles();
};

void WindowTitlesTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under xvfb-run");
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("needs xprop (Debian package x11-utils)");
}

void WindowTitlesTest::windowsCarryExactlyTheirTitles()
{
    support::StartedProgram s;
    struct Case {
        QWidget* window;
        QString title;
    };
    const Case cases[] = {
        {&s.app->mainWindow(), QStringLiteral("Lumisona")},
        {&s.app->preferencesDialog(), QStringLiteral("Preferencias")},
        {&s.app->instruments(), QStringLiteral("Instrumentos")},
        {&s.app->midiDevices(), QStringLiteral("Dispositivos MIDI a usar")},
    };
    for (const Case& c : cases) {
        c.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window));
        QCOMPARE(serverTitle(*c.window), c.title);
        c.window->hide();
    }
}

void WindowTitlesTest::messageBoxesCarryExactlyTheirTitles()
{
    ui::QtMessagePresenter presenter;
    for (const QString& title : {QStringLiteral(" "), QStringLiteral("Oops!"), QStringLiteral("Donde estará?")}) {
        QString seen;
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) {
                seen = QStringLiteral("<no box>");
                return;
            }
            seen = QTest::qWaitForWindowExposed(box) ? serverTitle(*box) : QStringLiteral("<box not shown>");
            box->close();
        });
        presenter.show(core::MessageRequest{title, QStringLiteral("texto")});
        QCOMPARE(seen, title);
    }
}

} // namespace lumisona::app

int main(int argc, char** argv)
{
    // Without a display the test only says so and skips.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumisona::app::setUpApplication(app);
    lumisona::app::WindowTitlesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTitlesTest.moc"
