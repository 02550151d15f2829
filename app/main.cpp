/*
 * Starts the client: it parses the command line, opens the data folder and the log, loads the
 * configuration, registers templates and scenes, and loads the first scene. After that exactly one
 * of three ways of running takes over. Automation steps frames by command, --frames runs a fixed
 * number and exits, and otherwise a window with a frame loop runs until quit. They are tested in
 * that order, so automation wins when --frames is given too. Exit code 2 marks a start that
 * failed, and 1 a screenshot that could not be written after a --frames run.
 */
#include "app/HomeScene.h"
#include "app/Scenes.h"
#include "app/TemplateCatalogue.h"
#include "device/DebugConsole.h"
#include "device/PerformanceMonitor.h"
#include "launcher/GameConfig.h"
#include "platform/automation/AutomationSession.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/overlay/Overlay.h"
#include "platform/overlay/OverlayWidget.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/access/AccessibleCanvas.h"
#include "platform/render/Presenter.h"
#include "platform/storage/DataFolder.h"
#include "popups/Palette.h"

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>

namespace {

// The defaults stand for "not given". For the two numbers that is -1, because 0 is a valid value
// for both.
struct Options
{
    int frames = -1; // run this many frames and exit; -1 runs until quit
    QString scene;
    QString screenshot;
    bool automation = false; // commands on standard input drive the frames
    int automationPort = -1; // -1: no automation socket
    QString connect;         // HOST:PORT of a game server to play on directly
    bool window = false;     // with --automation: show the real window too
    bool debug = false;      // debug mode for this run, whatever the record says
};

// The window keeps the phone's 9:16 canvas whole at any size, on the game's darkest ground.
void ShapeWindow(Platform::Presenter &presenter)
{
    presenter.setWindowTitle(QStringLiteral("江湖 · mudclient"));
    presenter.SetAspectRatio(QSizeF(9, 16), Palette::kInk);
    presenter.setMinimumSize(360, 640);
    presenter.resize(540, 960);
}

// Gives the window command's reply its canvas rectangle, in the presenter's coordinates.
QJsonObject RectJson(const QRect &r)
{
    return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

// Returns only when the command line is usable. A malformed number prints a message and ends the
// process with code 2, before any engine object exists.
Options ParseOptions(QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("mudclient: the graphical client of a martial-arts text MUD."));
    parser.addHelpOption();
    // This option and --config are declared so that the parser accepts them and lists them in the
    // help. Their values are not copied into Options: main passes the raw arguments to
    // DataFolder::Init.
    parser.addOption({QStringLiteral("data-dir"),
                      QStringLiteral("Folder for preferences, logs and downloads "
                                     "(default: MUDCLIENT_DATA_DIR, else the user's data folder)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("config"),
                      QStringLiteral("Configuration record (default: config/game.json)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("frames"),
                      QStringLiteral("Run N frames headless-friendly, then exit 0."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("scene"),
                      QStringLiteral("Load this scene instead of the start scene."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("With --frames: save the last frame as a PNG."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("automation"),
                      QStringLiteral("Read JSON commands on standard input, one per line, and "
                                     "answer each with one JSON line on standard output; frames "
                                     "advance only by the commands.")});
    parser.addOption({QStringLiteral("automation-port"),
                      QStringLiteral("Serve the same commands on 127.0.0.1:N (0: any free "
                                     "port); a client first sends "
                                     "{\"op\":\"hello\",\"token\":...}."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("connect"),
                      QStringLiteral("Developer entry: connect to the game server at HOST:PORT, "
                                     "skip the account screens and open the play scene (no "
                                     "log-in line is sent)."),
                      QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("window"),
                      QStringLiteral("With --automation: show the real window as well; "
                                     "\"window\" then resizes it and screenshots show it.")});
    parser.addOption({QStringLiteral("debug"),
                      QStringLiteral("Debug mode for this run: debug log lines and the "
                                     "diagnostics overlays (also MUDCLIENT_DEBUG=1).")});
    // Ends the process itself for --help and for an unknown option, so the code below sees
    // accepted options only.
    parser.process(app);

    Options options;
    if (parser.isSet(QStringLiteral("frames"))) {
        bool ok = false;
        options.frames = parser.value(QStringLiteral("frames")).toInt(&ok);
        // "abc" and "2.5" fail the conversion, and "-3" converts but is refused, so a negative
        // count can only mean that the option is absent. "0" passes: the scene is loaded and the
        // run ends without a step.
        if (!ok || options.frames < 0) {
            std::fprintf(stderr, "mudclient: --frames needs a whole number of frames\n");
            std::exit(2);
        }
    }
    options.scene = parser.value(QStringLiteral("scene"));
    options.screenshot = parser.value(QStringLiteral("screenshot"));
    options.automation = parser.isSet(QStringLiteral("automation"));
    if (parser.isSet(QStringLiteral("automation-port"))) {
        bool ok = false;
        options.automationPort = parser.value(QStringLiteral("automation-port")).toInt(&ok);
        // Port 0 is allowed and asks for any free port. The upper limit is the largest TCP port
        // number.
        if (!ok || options.automationPort < 0 || options.automationPort > 65535) {
            std::fprintf(stderr, "mudclient: --automation-port needs a port from 0 to 65535\n");
            std::exit(2);
        }
    }
    options.connect = parser.value(QStringLiteral("connect"));
    options.window = parser.isSet(QStringLiteral("window"));
    options.debug = parser.isSet(QStringLiteral("debug"));
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mudclient"));
    QApplication::setOrganizationName(QStringLiteral("mudclient"));
    const Options options = ParseOptions(app);

    // Comes before the log and the configuration, since both paths are asked from DataFolder.
    Platform::DataFolder::Init(app.arguments());
    Platform::Log::SetFileSink(Platform::DataFolder::FilePath(QStringLiteral("logs/mudclient.log")));

    QString configError;
    std::shared_ptr<GameConfig> config
        = GameConfig::LoadFromFile(Platform::DataFolder::ConfigPath(), &configError);
    // A configuration that fails to load is logged and does not stop the client. The null pointer
    // travels on into the scenes, so code that reads it has to check first.
    if (!config) {
        Platform::Log::Error(QStringLiteral("Configuration not loaded: ") + configError);
    } else {
        config->EnableDebugOnRequest(options.debug);
    }

    Platform::Engine engine;
    // Templates go in before the first scene is loaded, because scene builders create objects from
    // them by name.
    TemplateCatalogue::RegisterAll();
    Scenes::RegisterAll(engine, config);
    QString firstScene = options.scene.isEmpty() ? QString::fromLatin1(Scenes::kStartScene)
                                                 : options.scene;

    // Developer entry: straight to the play scene on an open connection.
    if (!options.connect.isEmpty()) {
        QString host;
        int port = 0;
        if (!HomeScene::ParseHostPort(options.connect, &host, &port)) {
            std::fprintf(stderr, "mudclient: --connect needs HOST:PORT\n");
            return 2;
        }
        // The target is stored before LoadScene below. The scene name set next replaces one given
        // with --scene, so --connect wins over it.
        HomeScene::SetDevConnectTarget(host, port);
        firstScene = QString::fromLatin1(HomeScene::kDevConnectScene);
    }

    if (!engine.LoadScene(firstScene)) {
        return 2;
    }

    // Diagnostics: the frame-rate panel and the log console, drawn over everything in debug
    // builds only; they outlive scene loads.
    Platform::Overlay overlay(engine);
    // Decided at run time, after EnableDebugOnRequest has seen --debug. Without a configuration
    // there are no diagnostics.
    if (config && config->isDebugMode()) {
        Platform::ScreenObject *diagnostics
            = Platform::ScreenObject::Create(QStringLiteral("Diagnostics"));
        diagnostics->DontDestroyOnLoad();
        diagnostics->AddComponent<PerformanceMonitor>();
        diagnostics->AddComponent<DebugConsole>();
    }

    // Automation: the commands step the frames; no timer runs them.
    if (options.automation || options.automationPort >= 0) {
        Platform::AutomationSession::Options automation;
        automation.readStdin = options.automation;
        automation.port = options.automationPort;
        automation.token = qEnvironmentVariable("MUDCLIENT_AUTOMATION_TOKEN");
        automation.tokenFile = Platform::DataFolder::FilePath(QStringLiteral("automation.token"));
        Platform::AutomationSession session(engine, automation);
        // Declared after the session and so destroyed before it. It stays null unless --window was
        // given. The callbacks below borrow the raw pointer, which stays valid while exec runs.
        std::unique_ptr<Platform::Presenter> window;
        if (options.window) {
            window = std::make_unique<Platform::Presenter>(engine);
            ShapeWindow(*window);
            window->show();
            Platform::Presenter *shown = window.get();
            session.Channel().SetWindowFunction([shown](std::optional<QSize> resizeTo) {
                if (resizeTo) {
                    shown->resize(*resizeTo);
                    // The window system answers a resize asynchronously.
                    QElapsedTimer waited;
                    waited.start();
                    // Qt raises a requested size to the widget's minimum, so the wait compares
                    // with that result: asking for 200 x 900 with a minimum of 360 x 640 waits for
                    // 360 x 900. The wait gives up after about two seconds, as a window manager
                    // may refuse the size.
                    while (shown->size() != resizeTo->expandedTo(shown->minimumSize())
                           && waited.elapsed() < 2000) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    }
                }
                // Reports the size the window really has, which can differ from the one requested.
                return QJsonObject{{"width", shown->width()},
                                   {"height", shown->height()},
                                   {"canvas", RectJson(shown->CanvasRect())}};
            });
        }
        Platform::Presenter *shown = window.get();
        session.Channel().SetScreenshotFunction([shown](const QString &file, QString &error) {
            // With a window the picture is taken from it; without one the canvas renderer writes
            // the file, so screenshots work headless too.
            const bool saved = shown ? shown->SaveScreenshot(file)
                                     : Platform::CanvasRenderer::SaveScreenshot(file);
            if (!saved) {
                error = QStringLiteral("cannot write ") + file;
                return false;
            }
            return true;
        });
        // The code carried by the signal becomes the return value of exec below, and so the exit
        // code of the process.
        QObject::connect(&session, &Platform::AutomationSession::finished, &app, [](int code) {
            QCoreApplication::exit(code);
        });
        if (!session.Start()) {
            return 2;
        }
        return QApplication::exec();
    }

    if (options.frames >= 0) {
        // A quit request ends the loop early. Pending Qt events are handled before each step, so
        // that frame can react to what has arrived.
        for (int i = 0; i < options.frames && !engine.QuitRequested(); ++i) {
            QCoreApplication::processEvents();
            // Each step advances the engine by a fixed sixtieth of a second whatever the real
            // time, so 120 frames are two seconds of game time however fast they run.
            engine.Step(1.0 / 60);
        }
        // The only place that reads --screenshot, so the option has no effect without --frames. A
        // failed save returns 1 in place of the engine's own exit code.
        if (!options.screenshot.isEmpty()
            && !Platform::CanvasRenderer::SaveScreenshot(options.screenshot)) {
            Platform::Log::Error(QStringLiteral("Screenshot not written: ") + options.screenshot);
            return 1;
        }
        return engine.ExitCode();
    }

    // The window: a phone-shaped view of the 1080 x 1920 canvas, letterboxed to fit the screen.
    // Screen readers see every control of the canvas, keys move focus through them.
    Platform::AccessibleCanvas::Install();
    Platform::Presenter presenter(engine);
    ShapeWindow(presenter);
    // Declared after the presenter, the overlay and the engine it is given, so it is destroyed
    // before them.
    Platform::OverlayWidget overlayWidget(overlay, engine, &presenter);
    presenter.show();

    // The frame loop: frames at the target rate on a fixed cadence while there is work, asleep
    // while there is none.
    Platform::FrameLoop loop(engine);
    // Set before Start so that a quit in the first frames finds its handler. The code ends exec
    // and becomes the process's exit code.
    loop.onQuit = [](int code) { QCoreApplication::exit(code); };
    loop.Start();
    return QApplication::exec();
}
