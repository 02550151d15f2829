/*
 * Shows one step of the story: a passage, an option and a picture chosen by stage. HandleStoryJson
 * parses the message, fills the labels, loads the picture and keeps the command, then starts a
 * task that fits the text box to the passage one frame later. The option button sends the kept
 * command and closes the popup, while the close button only closes it. The box is placed from the
 * close button, so without that button PlaceTextPanel changes nothing.
 */
#include "panels/TextPanelController.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "panels/PanelParts.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/ImageDownloadManager.h"
#include "popups/PopupManger.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <stdexcept>

#include <QJsonObject>

namespace {

using Platform::ScreenObject;

constexpr int STAGE_COUNT = 12;

void StretchToParent(ScreenObject *object)
{
    if (!object) {
        return;
    }
    // With full anchors and no size delta the rect equals its parent's whatever the pivot, which
    // is therefore left alone.
    Platform::RectTransform &rect = object->rect;
    rect.anchorMin = QPointF(0, 0);
    rect.anchorMax = QPointF(1, 1);
    rect.sizeDelta = QSizeF(0, 0);
    rect.anchoredPosition = QPointF(0, 0);
}

void ClosePanel()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(QString::fromUtf8(TextPanelController::POPUP_KEY));
    }
}

} // namespace

std::map<QString, QString> TextPanelController::DefaultStageImages()
{
    std::map<QString, QString> mapping;
    for (int n = 0; n < STAGE_COUNT; ++n) {
        // Stages count from 0 and pictures from 1: task-0 gets 序章1 and task-11 gets 序章12.
        mapping.emplace(QStringLiteral("task-%1").arg(n), QStringLiteral("序章%1").arg(n + 1));
    }
    return mapping;
}

TextPanelController::StoryData TextPanelController::ReadStory(const QString &json)
{
    const QJsonObject root = PanelParts::ParseObject(json);
    // Takes a number as well as a string, so a code of 3 reads as "3". A missing field, or one of
    // another type, gives an empty string and not an error.
    const auto text = [&root](const char *name) {
        const QJsonValue value = root.value(QLatin1String(name));
        return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
    };
    // The values are positional, so their order must match the members of StoryData.
    return {text("msg"), text("option"), text("stage"), text("code"), text("cmd")};
}

void TextPanelController::Awake()
{
    if (Platform::Button *button = optionButton.Get()) {
        button->onClick.AddListener([this] { OnOption(); });
    }
    if (Platform::Button *button = closeButton.Get()) {
        button->onClick.AddListener([this] { OnClose(); });
    }
    LogUtils::Log(QStringLiteral("TextPanel initialized"));
    StretchToParent(contentPanel.Get());
    if (textPanel.Get() && closeButton.Get()) {
        // A first placement with the preset height, before any passage has come;
        // FitTextPanelNextFrame repeats it with the measured one.
        const double bottom = PlaceTextPanel(textPanelHeight);
        LogUtils::LogFormat(QStringLiteral("Button Top: {0}, Panel Position: {1}"),
                            bottom - textPanelBottomOffset,
                            bottom);
    }
    if (Platform::Image *image = backgroundImage.Get()) {
        StretchToParent(image->gameObject());
    }
}

// Returns the box's bottom edge, or 0 if the box or the close button is missing. For a button at y
// 30 with a height of 90 and an offset of 170, the bottom is 290. In a parent 1500 high that
// leaves room for 1210, so a height of 400 is kept and one of 1400 is cut to 1210.
double TextPanelController::PlaceTextPanel(double height)
{
    ScreenObject *box = textPanel.Get();
    ScreenObject *close = closeButton.Get() ? closeButton.Get()->gameObject() : nullptr;
    if (!box || !close) {
        return 0;
    }
    const double buttonTop = close->rect.anchoredPosition.y() + close->rect.sizeDelta.height();
    const double bottom = buttonTop + textPanelBottomOffset;
    // A long passage grows upward only as far as the panel reaches; the box clips the rest.
    const double room = Platform::RectUtility::ParentSize(box).height() - bottom;
    Platform::RectTransform &rect = box->rect;
    // Stretched across the parent's width and held at its lower edge, so a change of height moves
    // only the top.
    rect.anchorMin = QPointF(0, 0);
    rect.anchorMax = QPointF(1, 0);
    rect.pivot = QPointF(0.5, 0);
    // A parent with no height yet gives a negative room; the height is then used uncapped, as
    // capping would make it negative too.
    rect.sizeDelta = QSizeF(0, room > 0 ? std::min(height, room) : height);
    rect.anchoredPosition = QPointF(0, bottom);
    return bottom;
}

void TextPanelController::HandleStoryJson(const QString &json)
{
    StoryData story;
    // A message that fails to parse is dropped before anything changes, so the earlier passage,
    // picture and command stay.
    try {
        story = ReadStory(json);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing story JSON: ")
                           + QString::fromUtf8(ex.what()));
        return;
    }
    LogUtils::Log(QStringLiteral("Received story data: Stage ") + story.stage
                  + QStringLiteral(", Code ") + story.code);
    if (Platform::RichTextLabel *label = mainText.Get()) {
        label->SetText(AnsiToRichTextConverter::Convert(story.msg));
    }
    if (Platform::RichTextLabel *label = optionButtonText.Get()) {
        label->SetText(AnsiToRichTextConverter::Convert(story.option));
    }
    // A stage without an entry is no error: the picture already shown stays.
    if (const auto it = stageImageMapping.find(story.stage); it != stageImageMapping.end()) {
        LoadStageImage(it->second);
    }
    // Replaced even by an empty command, so an option never sends the command of an earlier step.
    currentCmd = story.cmd;
    if (ScreenObject *content = contentPanel.Get()) {
        Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
        (void)StartTask(FitTextPanelNextFrame());
    }
}

Platform::FrameTask TextPanelController::FitTextPanelNextFrame()
{
    // The wait gives the new text a frame to settle before it is measured. The references are
    // resolved only afterwards, as the box may be gone by then.
    co_await Platform::NextFrame{};
    ScreenObject *box = textPanel.Get();
    if (!box) {
        co_return;
    }
    const double textHeight = Platform::LayoutUtility::GetPreferredHeight(box);
    const double bottom = PlaceTextPanel(textHeight);
    if (ScreenObject *content = contentPanel.Get()) {
        // The box has just changed size, so the content is laid out again before its height is
        // logged.
        Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
        LogUtils::LogFormat(
            QStringLiteral("Content Height: {0}, Text Height: {1}, Button Top: {2}"),
            Platform::RectUtility::Size(content).height(),
            textHeight,
            bottom - textPanelBottomOffset);
    }
    LogUtils::LogFormat(QStringLiteral("Final Panel Position: {0}"), bottom);
}

void TextPanelController::LoadStageImage(const QString &pictureName)
{
    Platform::Image *image = backgroundImage.Get();
    if (!image) {
        return;
    }
    ImageDownloadManager *cache = ImageDownloadManager::Instance();
    const QString path = cache->GetLocalImagePath(pictureName);
    // The checks run from name to cached file to decoding, and the first that fails gives the
    // reason. Nothing is downloaded here.
    QString reason;
    if (path.isEmpty()) {
        reason = QStringLiteral("not a picture name: ") + pictureName;
    } else if (!cache->IsImageExists(pictureName)) {
        reason = QStringLiteral("no cached file ") + path;
    } else if (!image->LoadFromFile(path)) {
        reason = QStringLiteral("cannot decode ") + path;
    }
    if (!reason.isEmpty()) {
        LogUtils::LogError(QStringLiteral("Failed to load background image: ") + reason);
        return;
    }
    // Reached only after a successful load, so a failed attempt keeps the name of the last picture
    // loaded.
    _picture = pictureName;
}

void TextPanelController::OnOption()
{
    // Without a command the option only closes the popup. Sending comes first, since closing can
    // end this object's life.
    if (!currentCmd.isEmpty()) {
        LogUtils::Log(QStringLiteral("Sending command: ") + currentCmd);
        Manager::SocketManager::SendCommand(currentCmd);
    }
    ClosePanel();
}

void TextPanelController::OnClose()
{
    LogUtils::Log(QStringLiteral("Close button clicked"));
    ClosePanel();
}

void TextPanelController::Describe(QJsonObject &out) const
{
    // Empty until a first picture has loaded; the command beside it is the one the option would
    // send now.
    out.insert(QStringLiteral("picture"), _picture);
    out.insert(QStringLiteral("command"), currentCmd);
}
