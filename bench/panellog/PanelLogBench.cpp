// A frame of the real play screen with a panel open while game text streams in: the lines go
// through the registry and the general text handler into the log channels and the panel's
// message log, then the frame is laid out and the whole screen painted at 1080 x 1920.
// `range(0)` lines have already reached the panel when timing starts (the panel has been open
// a while); `range(1)` lines arrive in every timed frame.

#include "app/HomeScene.h"
#include "app/TemplateCatalogue.h"
#include "bench/BenchMain.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "launcher/MainThreadDispatcher.h"
#include "logview/MainPlay.h"
#include "net/SocketManager.h"
#include "net/handlers/Handler0.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"
#include "popups/PopupManger.h"
#include "widgets/CharacterInfoPanel.h"

#include <benchmark/benchmark.h>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QString kEsc(QChar(0x1B));

QString ColouredLine(int i)
{
    return kEsc + QStringLiteral("[1;33m店小二%1").arg(i % 97) + kEsc + QStringLiteral("[2;37;0m")
           + QStringLiteral("笑着对你说道：") + kEsc + QStringLiteral("[32m客官，里边请！今日有")
           + kEsc + QStringLiteral("[u:cmds:buy jiu]上好的女儿红") + kEsc
           + QStringLiteral("[2;37;0m，还有刚出笼的包子。 (round %1)").arg(i);
}

// The play scene as the client builds it, with the launcher (debug off) and the connection's
// dispatch; lines are handed to the connection as if they had just been read.
struct PlayScreen
{
    PlayScreen()
    {
        Platform::Log::SetStderrEnabled(false);
        Manager::Factories::Handlers::Handler0::ResetCache();
        Platform::Screen::SetSize(QSizeF(1080, 1920));
        engine = std::make_unique<Platform::Engine>();
        {
            Platform::Engine::ConstructionScope scope;
            auto *launcher
                = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
            launcher->_gameConfig = std::make_shared<GameConfig>();
            launcher->gameObject()->DontDestroyOnLoad();
            Platform::ScreenObject *dispatcher
                = Platform::ScreenObject::Create("MainThreadDispatcher");
            dispatcher->AddComponent<MainThreadDispatcher>();
            dispatcher->DontDestroyOnLoad();
            socket = Platform::ScreenObject::Create("SocketManager")
                         ->AddComponent<Manager::SocketManager>();
            socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
            socket->gameObject()->DontDestroyOnLoad();
        }
        TemplateCatalogue::RegisterAll();
        HomeScene::Register(*engine, nullptr);
        engine->LoadScene(HomeScene::kSceneName);
        Step();
    }
    ~PlayScreen() { Manager::Factories::Handlers::Handler0::ResetCache(); }

    void Step() { engine->Step(1.0 / 60); }

    // One timed frame: the frame's step, then the whole screen painted.
    void Frame()
    {
        Step();
        list.Build();
        QPainter painter(&target);
        Platform::CanvasRenderer::Render(painter, list, target.size());
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }

    std::unique_ptr<Platform::Engine> engine;
    Manager::SocketManager *socket = nullptr;
    QImage target{1080, 1920, QImage::Format_ARGB32_Premultiplied};
    Platform::DrawList list;
};

void BM_CharacterPanelFrameUnderStream(benchmark::State &state)
{
    PlayScreen screen;
    auto *popup = MainPlay::Instance()->OpenPopupInTopPlan(
        QString::fromUtf8(CharacterInfoPanel::POPUP_KEY));
    auto *panel = popup ? popup->GetComponentInChildren<CharacterInfoPanel>() : nullptr;
    if (!panel) {
        state.SkipWithError("the character panel did not open");
        return;
    }
    for (int i = 0; i < 40; ++i) {
        screen.Step(); // past the opening animation
    }
    const int backlog = int(state.range(0));
    const int perFrame = int(state.range(1));
    int next = 0;
    // The backlog arrives as a stream would bring it, a few lines per frame.
    while (next < backlog) {
        for (int i = 0; i < 16 && next < backlog; ++i) {
            screen.socket->ProcessMessage(ColouredLine(next++));
        }
        screen.Step();
    }
    screen.Frame();
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            screen.socket->ProcessMessage(ColouredLine(next++));
        }
        screen.Frame();
    }
    state.counters["panel_lines"] = double(panel->infoText->LineCount());
    state.counters["lines_per_frame"] = perFrame;
}
BENCHMARK(BM_CharacterPanelFrameUnderStream)
    ->Args({0, 1})
    ->Args({4000, 1})
    ->Args({4000, 16})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same screen and stream with no panel open: the frame cost the panel adds to.
void BM_PlayScreenFrameUnderStream(benchmark::State &state)
{
    PlayScreen screen;
    int next = 0;
    screen.Frame();
    const int perFrame = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            screen.socket->ProcessMessage(ColouredLine(next++));
        }
        screen.Frame();
    }
}
BENCHMARK(BM_PlayScreenFrameUnderStream)
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return RunScreenBenchmarks(argc, argv);
}
