#include "app/HomeScene.h"

#include "account/GameLoginLine.h"
#include "app/Scenes.h"
#include "app/TemplateCatalogue.h"
#include "launcher/GameLauncher.h"
#include "logview/LogTypeManager.h"
#include "logview/MainPlay.h"
#include "net/SocketManager.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "panels/AutoSkillManager.h"
#include "panels/EquipmentTemplates.h"
#include "panels/InventoryTemplates.h"
#include "panels/PanelTemplates_Settings.h"
#include "panels/SkillChoiceTemplates.h"
#include "panels/SkillTemplates.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "popups/AnnouncementTemplates.h"
#include "popups/DialogTemplates.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "popups/SafeAreaFitter.h"
#include "popups/SafeAreaPanelManager.h"
#include "widgets/CardTemplates.h"
#include "widgets/CharacterInfoTemplates.h"
#include "widgets/ChatTemplates.h"
#include "widgets/DisconnectNotice.h"
#include "widgets/FirstTimeChecker.h"
#include "widgets/GuideTemplates.h"
#include "widgets/MapNavigator.h"
#include "widgets/WidgetTemplates.h"

#include <cmath>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUrl>

namespace HomeScene {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddRect;

// Outer margin of the screen's panels and the gap between them, in canvas units.
constexpr double kMargin = 14;
constexpr double kGap = 8;

// Rows from the top: the status bars. From the bottom, within a thumb's reach: the tabs, the
// input bar, exits beside the people present, the chat strip and the log's channel controls.
// The log takes whatever height is left in the middle.
constexpr double kStatusHeight = 150;
constexpr double kTabHeight = 150;
constexpr double kInputHeight = 104;
constexpr double kLowerHeight = 440;
constexpr double kChatHeight = 112;
constexpr double kChannelHeight = 84;
constexpr double kPeopleWidth = 372;
// Space between a panel's frame and the text it scrolls, so that a line moving out of the view
// is cut inside the panel and never over its frame.
constexpr double kLogInset = 10;

constexpr double kInputBottom = kTabHeight;
constexpr double kLowerBottom = kInputBottom + kInputHeight;
constexpr double kChatBottom = kLowerBottom + kLowerHeight;
constexpr double kChannelBottom = kChatBottom + kChatHeight;
constexpr double kBottomRows = kChannelBottom + kChannelHeight;

const QColor kFrameLine(150, 122, 74, 255);

// The place of the common-orders and map buttons.
constexpr const char *kCommandButtons = "CommandButtons";

QString s_devHost;
int s_devPort = 0;

// A row hanging from the parent's top edge, `top` below it.
ScreenObject *TopRow(ScreenObject *parent, const QString &name, double top, double height)
{
    return AddRect(parent,
                   name,
                   {.anchorMin = QPointF(0, 1),
                    .offsetMin = QPointF(kMargin, -(top + height)),
                    .offsetMax = QPointF(-kMargin, -top)});
}

// A row standing on the parent's bottom edge, `bottom` above it.
ScreenObject *BottomRow(ScreenObject *parent, const QString &name, double bottom, double height)
{
    return AddRect(parent,
                   name,
                   {.anchorMax = QPointF(1, 0),
                    .offsetMin = QPointF(kMargin, bottom),
                    .offsetMax = QPointF(-kMargin, bottom + height)});
}

// Ink-wash ground: a dusk gradient, a pale moon and layered far mountains.
QImage PaintBackdrop()
{
    const int w = 540;
    const int h = 960;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(44, 48, 56));
    sky.setColorAt(0.5, QColor(24, 26, 31));
    sky.setColorAt(1.0, QColor(10, 11, 13));
    p.fillRect(image.rect(), sky);

    QRadialGradient moon(QPointF(w * 0.78, h * 0.12), 70);
    moon.setColorAt(0.0, QColor(232, 222, 196, 70));
    moon.setColorAt(0.55, QColor(232, 222, 196, 40));
    moon.setColorAt(1.0, QColor(232, 222, 196, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(moon);
    p.drawEllipse(QPointF(w * 0.78, h * 0.12), 70, 70);

    // Ridges from far (pale, high) to near (dark, low); sums of sines keep them irregular.
    struct Ridge
    {
        double base;
        double amplitude;
        double phase;
        QColor color;
    };
    const Ridge ridges[] = {{0.30, 60, 0.3, QColor(96, 102, 114, 110)},
                            {0.42, 80, 1.7, QColor(70, 76, 88, 140)},
                            {0.80, 90, 2.9, QColor(44, 48, 56, 170)},
                            {0.92, 70, 4.1, QColor(24, 26, 31, 220)}};
    for (const Ridge &r : ridges) {
        QPainterPath path;
        path.moveTo(0, h);
        for (int x = 0; x <= w; x += 6) {
            const double t = double(x) / w;
            const double y = h * r.base
                             - r.amplitude
                                   * (0.55 * std::sin(t * 5.1 + r.phase)
                                      + 0.30 * std::sin(t * 11.7 + r.phase * 2)
                                      + 0.15 * std::sin(t * 23.3 + r.phase * 3));
            path.lineTo(x, y);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        QLinearGradient mist(0, h * r.base - r.amplitude, 0, h * r.base + 160);
        mist.setColorAt(0.0, r.color);
        QColor clear = r.color;
        clear.setAlpha(0);
        mist.setColorAt(1.0, clear);
        p.setBrush(mist);
        p.drawPath(path);
    }
    p.end();
    return image;
}

// A panel place: its own fill only, so the widget that later goes in finds it empty. Its
// frame is a sibling drawn just above it, four hairlines on the place's edges.
ScreenObject *Place(ScreenObject *object, const QColor &fill)
{
    AddImage(object, fill);
    ScreenObject *frame = Platform::ScreenObject::Create(object->Name() + QStringLiteral("Frame"),
                                                         object->Parent());
    frame->rect = object->rect;
    const double w = 2;
    AddImage(AddRect(frame,
                     QStringLiteral("Top"),
                     {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(0, -w)}),
             kFrameLine);
    AddImage(AddRect(frame,
                     QStringLiteral("Bottom"),
                     {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, w)}),
             kFrameLine);
    AddImage(AddRect(frame,
                     QStringLiteral("Left"),
                     {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(w, 0)}),
             kFrameLine);
    AddImage(AddRect(frame,
                     QStringLiteral("Right"),
                     {.anchorMin = QPointF(1, 0), .offsetMin = QPointF(-w, 0)}),
             kFrameLine);
    return object;
}

// A main-screen widget stretched over its place, when its template is registered.
void Fill(ScreenObject *place, const char *templateName)
{
    if (Platform::Templates::Has(templateName)) {
        Platform::Templates::Instantiate(templateName, place)->rect.Stretch();
    }
}

void BuildPlaces(ScreenObject *root)
{
    const QColor strip(30, 32, 38, 235);

    Fill(Place(TopRow(root, kStatusBar, kGap, kStatusHeight - kGap), QColor(30, 32, 38, 240)),
         WidgetTemplates::kMainStatusBar);

    // The log fills the middle band, whatever height the body has.
    ScreenObject *log = AddRect(root,
                                kLogArea,
                                {.offsetMin = QPointF(kMargin, kBottomRows + kGap),
                                 .offsetMax = QPointF(-kMargin, -(kStatusHeight + kGap))});
    Place(log, QColor(12, 13, 16, 230));
    ScreenObject *view = Platform::Templates::Has(kLogViewTemplate)
                             ? Platform::Templates::Instantiate(kLogViewTemplate, log)
                             : ScreenObject::Create(kLogViewTemplate, log);
    view->rect.anchorMin = QPointF(0, 0);
    view->rect.anchorMax = QPointF(1, 1);
    view->rect.pivot = QPointF(0.5, 0.5);
    view->rect.sizeDelta = QSizeF(0, 0);
    view->rect.anchoredPosition = QPointF(0, 0);
    view->rect.SetOffsetMin(QPointF(kLogInset, kLogInset));
    view->rect.SetOffsetMax(QPointF(-kLogInset, -kLogInset));

    ScreenObject *channels
        = BottomRow(root, kChannelControls, kChannelBottom + kGap, kChannelHeight - kGap);
    Place(channels, strip);
    if (Platform::Templates::Has(kChannelControlsTemplate)) {
        ScreenObject *controls
            = Platform::Templates::Instantiate(kChannelControlsTemplate, channels);
        controls->rect.Stretch();
    }
    // The common orders and the map sit in the middle of the channel row, between the channel
    // chooser and the map description switch, so that they never cover the log's text.
    if (Platform::Templates::Has(CardTemplates::kCommonButtons)) {
        constexpr double kWidth = 252;
        constexpr double kInset = 6;
        ScreenObject *commands
            = AddRect(root,
                      kCommandButtons,
                      {.anchorMin = QPointF(0.5, 0),
                       .anchorMax = QPointF(0.5, 0),
                       .offsetMin = QPointF(-kWidth / 2, kChannelBottom + kGap + kInset),
                       .offsetMax = QPointF(kWidth / 2, kChannelBottom + kChannelHeight - kInset)});
        Platform::Templates::Instantiate(CardTemplates::kCommonButtons, commands)->rect.Stretch();
    }

    Fill(Place(BottomRow(root, kChatStrip, kChatBottom + kGap, kChatHeight - kGap),
               QColor(18, 20, 24, 225)),
         ChatTemplates::kChatManager);

    // Exits on the left, where the right thumb reaches across; the people list on the right.
    // The room's place lets the painted mountains show through.
    Fill(Place(AddRect(root,
                       kExits,
                       {.anchorMax = QPointF(1, 0),
                        .offsetMin = QPointF(kMargin, kLowerBottom + kGap),
                        .offsetMax
                        = QPointF(-(kMargin + kPeopleWidth + kGap), kLowerBottom + kLowerHeight)}),
               QColor(20, 22, 27, 150)),
         WidgetTemplates::kMapNavigator);
    Fill(Place(AddRect(root,
                       kPeople,
                       {.anchorMin = QPointF(1, 0),
                        .anchorMax = QPointF(1, 0),
                        .offsetMin = QPointF(-(kMargin + kPeopleWidth), kLowerBottom + kGap),
                        .offsetMax = QPointF(-kMargin, kLowerBottom + kLowerHeight)}),
               QColor(20, 22, 27, 200)),
         WidgetTemplates::kNPCManager);

    // The log's map description switch shows and hides the map text at the top of the exits.
    LogTypeManager *channelManager = channels->GetComponentInChildren<LogTypeManager>();
    ScreenObject *exits = root->FindChild(QString::fromLatin1(kExits));
    MapNavigator *navigator = exits ? exits->GetComponentInChildren<MapNavigator>() : nullptr;
    if (channelManager && navigator) {
        channelManager->mapDescriptionContainer = navigator->gameObject()->Ref();
    }

    Fill(Place(BottomRow(root, kInputBar, kInputBottom + kGap, kInputHeight - kGap), strip),
         ChatTemplates::kChatInputBar);
    ScreenObject *tabs
        = AddRect(root, kTabBar, {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, kTabHeight)});
    Fill(Place(tabs, QColor(12, 13, 16, 248)), WidgetTemplates::kMainNavigationBar);
}

Platform::FrameTask ConnectThenPlay(QString host, int port)
{
    // The launcher creates the connection in its first frame.
    co_await Platform::NextFrame{};
    Manager::SocketManager *socket = Manager::SocketManager::Instance();
    if (!socket) {
        socket = ScreenObject::Create(QStringLiteral("SocketManager"))
                     ->AddComponent<Manager::SocketManager>();
        socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
    }
    bool connected = false;
    co_await socket->ConnectToServerCoroutine(host, port, [&connected](bool ok) {
        connected = ok;
    });
    Platform::Engine &engine = Platform::Engine::Current();
    if (!connected) {
        Platform::Log::Error(QStringLiteral("Could not connect to %1:%2").arg(host).arg(port));
        engine.Quit(1);
        co_return;
    }
    Platform::Log::Info(QStringLiteral("Connected to %1:%2").arg(host).arg(port));
    engine.LoadScene(QString::fromLatin1(kSceneName));
}

} // namespace

void Build()
{
    if (!PopupManger::Instance()) {
        if (Platform::Templates::Has(PopupTemplates::kPopupManager)) {
            Platform::Templates::Instantiate(PopupTemplates::kPopupManager);
        } else {
            PopupTemplates::BuildPopupManager(*ScreenObject::Create(PopupTemplates::kPopupManager));
        }
    }
    // The running manager, or the one just made whose catalogue is read when it wakes.
    if (PopupManger *popups = PopupManger::Instance()
                                  ? PopupManger::Instance()
                                  : Platform::Engine::Current().FindComponent<PopupManger>(
                                      Platform::IncludeInactive::Yes)) {
        popups->AddToCatalogue(
            CardTemplates::PopupNames() + ChatTemplates::PopupNames()
            + DialogTemplates::PopupNames() + PanelTemplates_Settings::PopupNames()
            + InventoryTemplates::PopupNames() + CharacterInfoTemplates::PopupNames()
            + SkillTemplates::PopupNames() + EquipmentTemplates::PopupNames()
            + SkillChoiceTemplates::PopupNames() + AnnouncementTemplates::PopupNames()
            + GuideTemplates::PopupNames());
    }
    Platform::EventSystem::Ensure();

    ScreenObject *canvasObject = ScreenObject::Create(QStringLiteral("Canvas"));
    canvasObject->AddComponent<Platform::Canvas>();
    auto *scaler = canvasObject->AddComponent<Platform::CanvasScaler>();
    scaler->referenceResolution = QSizeF(1080, 1920);
    scaler->matchWidthOrHeight = 0; // a phone held upright: the width decides

    ScreenObject *backdrop = AddRect(canvasObject, QStringLiteral("Backdrop"));
    AddImage(backdrop, Qt::white)->SetPicture(PaintBackdrop());

    ScreenObject *safeArea = AddRect(canvasObject, QStringLiteral("SafeArea"));
    // Everything of the play screen, its popups included, stays clear of notches and bars.
    safeArea->AddComponent<SafeAreaFitter>();
    ScreenObject *header
        = AddRect(safeArea, QStringLiteral("Header"), {.anchorMin = QPointF(0, 1)});
    AddImage(header, QColor(10, 11, 13, 255));
    ScreenObject *body = AddRect(safeArea, QStringLiteral("Body"));
    auto *split = safeArea->AddComponent<Utils::SafeAreaPanelManager>();
    split->topPanel = header->Ref();
    split->bottomPanel = body->Ref();

    ScreenObject *root = AddRect(body, QStringLiteral("MainPlay"));
    BuildPlaces(root);
    // Drawing order: the central panels, then the server's panels, then cards and dialogs.
    ScreenObject *mainPlan
        = AddRect(root,
                  QStringLiteral("MainPlan"),
                  {.offsetMin = QPointF(0, kTabHeight), .offsetMax = QPointF(0, -kStatusHeight)});
    ScreenObject *topPlan
        = AddRect(root,
                  QStringLiteral("TopPlan"),
                  {.offsetMin = QPointF(0, kTabHeight), .offsetMax = QPointF(0, -kStatusHeight)});
    ScreenObject *coverPlan = AddRect(root, QStringLiteral("CoverPlan"));
    // Over the containers: a dropped connection is news whatever is open.
    if (Platform::Templates::Has(DisconnectNotice::TEMPLATE_NAME)) {
        ScreenObject *host = Platform::Templates::Instantiate(DisconnectNotice::TEMPLATE_NAME, root);
        if (auto *notice = host ? host->GetComponent<DisconnectNotice>() : nullptr) {
            notice->loginScene = QString::fromLatin1(Scenes::kStartScene);
            // The developer's direct entry came in without a log-in line, and so comes back.
            if (s_devHost.isEmpty()) {
                notice->logIn = [] { return GameLoginLine::Send(GameLoginLine::Path::ServerSelect); };
            }
        }
    }
    auto *play = root->AddComponent<MainPlay>();
    play->mainPlan = mainPlan->Ref();
    play->topPlan = topPlan->Ref();
    play->coverPlan = coverPlan->Ref();

    // The automatic caster; it outlives the scene, so a later visit keeps the first one.
    ScreenObject::Create(QStringLiteral("AutoSkillManager"))->AddComponent<AutoSkillManager>();
    // The first-run guide, once per installation.
    root->AddComponent<FirstTimeChecker>();
}

void Register(Platform::Engine &engine, std::shared_ptr<GameConfig> config)
{
    engine.RegisterScene(kSceneName, [] {
        Platform::Engine::ConstructionScope scope;
        Build();
    });
    engine.RegisterScene(kDevConnectScene, [config] {
        if (!GameLauncher::Instance()) {
            Platform::Engine::ConstructionScope scope;
            auto *launcher = ScreenObject::Create(QStringLiteral("GameLauncher"))
                                 ->AddComponent<GameLauncher>();
            launcher->_gameConfig = config;
            TemplateCatalogue::AssignLauncherTemplates(*launcher);
        }
        ScreenObject *host = ScreenObject::Create(QStringLiteral("DevConnect"));
        (void)host->StartTask(ConnectThenPlay(s_devHost, s_devPort));
    });
}

bool ParseHostPort(const QString &text, QString *host, int *port)
{
    // "host:port" or "[v6]:port"; QUrl does the bracket and range checks.
    const QUrl url(QStringLiteral("tcp://") + text);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.path().isEmpty()
        || !url.userInfo().isEmpty()) {
        return false;
    }
    *host = url.host();
    *port = url.port();
    return true;
}

void SetDevConnectTarget(const QString &host, int port)
{
    s_devHost = host;
    s_devPort = port;
}

} // namespace HomeScene
