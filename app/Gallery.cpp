/*
 * Builds a demonstration screen from code: text, buttons, toggles, a slider, an input field, a
 * dropdown and a scrolling list, placed by fixed offsets from the top. Build creates the Gallery
 * component early, since the callbacks hold a weak reference to it, and fills in its status label
 * last. Callbacks pass their text to Report, directly or through the `say` lambda, and Report
 * writes it to that label. The helpers above it only create and place objects, so the order of
 * calls in Build is the order of siblings.
 */
#include "app/Gallery.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include <QColor>

using namespace Platform;

namespace {

constexpr double kMargin = 40;
// 1080 is the width of the canvas's reference resolution set in Build; less a margin on each side
// this leaves 1000. The two must change together.
constexpr double kWidth = 1080 - 2 * kMargin;

const QColor kBackground(24, 26, 33);
const QColor kPanel(48, 52, 64);
const QColor kAccent(212, 160, 60);
const QColor kText(235, 235, 235);

// The paragraph: colours, a highlight, a link, emphasis, a gradient and Chinese text.
const char *const kParagraph
    = "<b>江湖</b>夜雨十年灯。<color=#FF5050>红色的警告</color>，<color=#50E070>绿色的消息</"
      "color>，"
      "<color=#60A0FF>蓝色的名字</color>；<mark=#FFE06080>高亮的一段话</mark>。"
      "点这里<link=\"north\"><u><color=#FFD040>向北走</color></u></link>，"
      "或者<link=\"look\"><u>看看四周</u></link>。<i>斜体</i>与<size=44>大字</size>，"
      "<gradient=\"Horizontal\" color1=\"#FF4040\" color2=\"#4040FF\">渐变的彩色文字</gradient>。\n"
      "Server text stays literal: <img src=x> 1 < 2 > 0";

// A child of `parent` anchored to its top edge: `top` below it, `height` tall, `left` in and
// `width` wide (0: to the right margin).
ScreenObject *Row(ScreenObject *parent,
                  const QString &name,
                  double top,
                  double height,
                  double left = kMargin,
                  double width = kWidth)
{
    // Anchors and pivot all sit at the parent's top left corner, and y grows upwards, so `top` is
    // negated. The title, with top 40 and height 80, gets position (40, -40) and size 1000 x 80.
    ScreenObject *object = ScreenObject::Create(name, parent);
    object->rect.anchorMin = QPointF(0, 1);
    object->rect.anchorMax = QPointF(0, 1);
    object->rect.pivot = QPointF(0, 1);
    object->rect.anchoredPosition = QPointF(left, -top);
    object->rect.sizeDelta = QSizeF(width, height);
    return object;
}

// Covers the whole parent and draws nothing by itself; callers add the image, label or mask.
ScreenObject *Filled(ScreenObject *parent, const QString &name)
{
    ScreenObject *object = ScreenObject::Create(name, parent);
    object->rect.Stretch();
    return object;
}

// Supplies kText as the default colour, so that calls name a colour only where it differs.
RichTextLabel *
AddLabel(ScreenObject *object, const QString &text, double size, const QColor &color = kText)
{
    return Build::AddLabel(object, text, size, color);
}

RichTextLabel *CentredLabel(ScreenObject *parent, const QString &text, double size)
{
    RichTextLabel *label = AddLabel(Filled(parent, QStringLiteral("Label")), text, size);
    label->SetHorizontalAlignment(RichTextLabel::HorizontalAlignment::Center);
    label->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
    return label;
}

Button *MakeButton(ScreenObject *parent,
                   const QString &name,
                   const QString &caption,
                   double top,
                   double left,
                   double width)
{
    // The image and the Button share one object, while the caption is a child stretched over it
    // and therefore centred on the button's face.
    ScreenObject *object = Row(parent, name, top, 110, left, width);
    Build::AddImage(object, kAccent, Build::Hits::Catch);
    auto *button = object->AddComponent<Button>();
    CentredLabel(object, caption, 40);
    return button;
}

// Reports the link under a tap on the paragraph.
class LinkReporter final : public Component, public IPointerClickHandler
{
public:
    // Set by Build right after the component is added; until then a tap finds no gallery and is
    // ignored.
    WeakRef<Gallery> gallery;

    void OnPointerClick(PointerEventData &eventData) override
    {
        // The label is looked up on the reporter's own object, so this component has to sit beside
        // the label and not on a parent or child of it.
        auto *label = gameObject()->GetComponent<RichTextLabel>();
        Gallery *g = gallery.Get();
        if (!label || !g) {
            return;
        }
        // A tap on plain text yields no link, and the status line then keeps its last message.
        if (const auto link = label->LinkAtScreenPoint(eventData.position)) {
            g->Report(QStringLiteral("链接: ") + *link);
        }
    }
    [[nodiscard]] QString KindName() const override { return QStringLiteral("LinkReporter"); }
};

} // namespace

void Gallery::Register(Engine &engine)
{
    // Build is static, so the lambda captures nothing and the scene can be registered before any
    // Gallery exists.
    engine.RegisterScene(QString::fromLatin1(kSceneName), [] { Build(); });
}

void Gallery::Report(const QString &text)
{
    // Before Build has set `status`, or once the label is gone, the text is dropped.
    if (RichTextLabel *label = status.Get()) {
        label->SetText(text);
    }
}

void Gallery::Build()
{
    EventSystem::Ensure();
    ScreenObject *root = ScreenObject::Create(QStringLiteral("Gallery"));
    root->AddComponent<Canvas>();
    auto *scaler = root->AddComponent<CanvasScaler>();
    scaler->referenceResolution = QSizeF(1080, 1920);
    // Halfway between following the width (0) and the height (1), so a screen of another shape
    // scales by a blend of both.
    scaler->matchWidthOrHeight = 0.5;
    auto *gallery = root->AddComponent<Gallery>();
    // Created first so that it lies behind everything else. Although the enclosing method is also
    // called Build, a name before :: is looked up only among namespaces and types, so this is
    // Platform::Build.
    Build::AddImage(Filled(root, QStringLiteral("Background")), kBackground);

    AddLabel(Row(root, QStringLiteral("Title"), 40, 80),
             QStringLiteral("控件一览 · Widget gallery"),
             56,
             kAccent);

    // Ends at 140 + 420 = 560, which leaves 30 units before the buttons at 590. Rows are not laid
    // out automatically, so a change in height here means moving the rows below.
    ScreenObject *paragraph = Row(root, QStringLiteral("Paragraph"), 140, 420);
    Build::AddImage(paragraph, kPanel, Build::Hits::Catch);
    RichTextLabel *text = AddLabel(paragraph, QString::fromUtf8(kParagraph), 40);
    text->raycastTarget = true; // the links take taps
    text->SetMargins({20, 16, 20, 16});
    text->SetLineSpacing(8);
    paragraph->AddComponent<LinkReporter>()->gallery = gallery->RefAs<Gallery>();

    // Each listener copies `say` and with it this weak reference, so a callback that outlives the
    // gallery does nothing and does not keep it alive.
    const WeakRef<Gallery> report = gallery->RefAs<Gallery>();
    auto say = [report](const QString &what) {
        if (Gallery *g = report.Get()) {
            g->Report(what);
        }
    };

    // The three buttons span 40 to 360, 400 to 720 and 760 to 1040: gaps of 40, with the last one
    // narrower so that it ends at the right margin.
    Button *ok
        = MakeButton(root, QStringLiteral("OkButton"), QStringLiteral("确定"), 590, kMargin, 320);
    ok->onClick.AddListener([say] { say(QStringLiteral("点击了 确定")); });
    Button *cancel = MakeButton(root,
                                QStringLiteral("CancelButton"),
                                QStringLiteral("取消"),
                                590,
                                kMargin + 360,
                                320);
    cancel->onClick.AddListener([say] { say(QStringLiteral("点击了 取消")); });
    Button *off = MakeButton(root,
                             QStringLiteral("DisabledButton"),
                             QStringLiteral("不可用"),
                             590,
                             kMargin + 720,
                             280);
    off->SetInteractable(false);

    ScreenObject *toggles = Row(root, QStringLiteral("Toggles"), 730, 90);
    auto *group = toggles->AddComponent<ToggleGroup>();
    // Keeps one channel selected: tapping the active toggle must not leave the group with none.
    group->allowSwitchOff = false;
    const QStringList channels
        = {QStringLiteral("战斗"), QStringLiteral("聊天"), QStringLiteral("系统")};
    for (int i = 0; i < channels.size(); ++i) {
        // Offsets are relative to the Toggles row, hence a left edge of `i * 330` without the
        // margin. Toggles 300 wide leave gaps of 30, and the third ends at 960 of the 1000
        // available.
        ScreenObject *object
            = Row(toggles, QStringLiteral("Toggle%1").arg(i), 0, 90, i * 330.0, 300);
        Build::AddImage(object, kPanel, Build::Hits::Catch);
        // 15 above and below a 60-unit box fill the 90-unit row, and the checkmark is centred
        // likewise with 10 + 40 + 10. The label starts at 95, which is 20 past the box.
        ScreenObject *box = Row(object, QStringLiteral("Box"), 15, 60, 15, 60);
        Build::AddImage(box, QColor(90, 95, 110), Build::Hits::Catch);
        ScreenObject *check = Row(box, QStringLiteral("Checkmark"), 10, 40, 10, 40);
        Image *mark = Build::AddImage(check, kAccent, Build::Hits::Catch);
        // Takes the checkmark out of hit testing, so a tap on it goes to what lies beneath.
        mark->raycastTarget = false;
        AddLabel(Row(object, QStringLiteral("Label"), 15, 60, 95, 200), channels[i], 40);
        auto *toggle = object->AddComponent<Toggle>();
        toggle->SetGraphic(mark);
        toggle->SetGroup(group);
        // The first channel starts selected without a notification, so building the screen does
        // not replace the initial status text.
        toggle->SetIsOnWithoutNotify(i == 0);
        const QString name = channels[i];
        // Changing channel switches one toggle off and another on; reacting only to `on` gives a
        // single message. `name` is captured by copy because the loop variable ends with each
        // pass.
        toggle->onValueChanged.AddListener([say, name](bool on) {
            if (on) {
                say(QStringLiteral("频道: ") + name);
            }
        });
    }

    ScreenObject *sliderObject = Row(root, QStringLiteral("Slider"), 860, 60);
    Build::AddImage(sliderObject, kPanel, Build::Hits::Catch);
    ScreenObject *fill = Filled(sliderObject, QStringLiteral("Fill"));
    Build::AddImage(fill, QColor(80, 170, 110));
    ScreenObject *handle = Filled(sliderObject, QStringLiteral("Handle"));
    // On a stretched rect the size is added to the parent's, so the 20 makes the handle 80 tall
    // against the slider's 60, standing out 10 above and below.
    handle->rect.sizeDelta = QSizeF(50, 20);
    Build::AddImage(handle, kText);
    auto *slider = sliderObject->AddComponent<Slider>();
    slider->SetFillRect(fill);
    slider->SetHandleRect(handle);
    // The range comes before the value, so that 60 is measured against 0 to 100 and not against
    // the range the slider starts with.
    slider->SetMinValue(0);
    slider->SetMaxValue(100);
    slider->SetWholeNumbers(true);
    slider->SetValueWithoutNotify(60);
    slider->onValueChanged.AddListener(
        [say](double value) { say(QStringLiteral("音量: %1").arg(value)); });

    ScreenObject *inputObject = Row(root, QStringLiteral("NameInput"), 960, 100);
    Build::AddImage(inputObject, QColor(235, 235, 235), Build::Hits::Catch);
    ScreenObject *inputText = Filled(inputObject, QStringLiteral("Text"));
    RichTextLabel *typed = AddLabel(inputText, QString(), 40, QColor(20, 20, 20));
    typed->SetMargins({20, 0, 20, 0});
    typed->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
    ScreenObject *placeholderObject = Filled(inputObject, QStringLiteral("Placeholder"));
    RichTextLabel *placeholder
        = AddLabel(placeholderObject, QStringLiteral("请输入名字"), 40, QColor(140, 140, 140));
    // Same margins and alignment as the typed text, so the first character typed appears where the
    // hint stood.
    placeholder->SetMargins({20, 0, 20, 0});
    placeholder->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
    auto *input = inputObject->AddComponent<InputField>();
    input->SetTextComponent(typed);
    input->SetPlaceholder(placeholder);
    input->SetCharacterLimit(8);
    // Reports on submit and not on each change, so the status line shows a finished name of at
    // most eight characters.
    input->onSubmit.AddListener(
        [say](const QString &name) { say(QStringLiteral("名字: ") + name); });

    ScreenObject *dropdownObject = Row(root, QStringLiteral("SectDropdown"), 1100, 100);
    Build::AddImage(dropdownObject, kPanel, Build::Hits::Catch);
    // Created empty and handed to the dropdown below as its caption.
    RichTextLabel *caption
        = AddLabel(Filled(dropdownObject, QStringLiteral("Label")), QString(), 40);
    caption->SetMargins({20, 0, 20, 0});
    caption->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
    auto *dropdown = dropdownObject->AddComponent<Dropdown>();
    dropdown->SetCaptionText(caption);
    dropdown->AddOptions({QStringLiteral("少林"),
                          QStringLiteral("武当"),
                          QStringLiteral("峨眉"),
                          QStringLiteral("丐帮")});
    dropdown->onValueChanged.AddListener([say, dropdown = dropdown->RefAs<Dropdown>()](int value) {
        // Checks the index against the list as it is at the time of the call, so -1 or an index
        // past the end is ignored. The weak reference spares the listener from owning the dropdown
        // it is attached to.
        if (Dropdown *d = dropdown.Get(); d && value >= 0 && value < int(d->options.size())) {
            say(QStringLiteral("门派: ") + d->options[size_t(value)].text);
        }
    });

    ScreenObject *scrollObject = Row(root, QStringLiteral("ScrollView"), 1240, 480);
    Build::AddImage(scrollObject, kPanel, Build::Hits::Catch);
    ScreenObject *viewport = Filled(scrollObject, QStringLiteral("Viewport"));
    viewport->AddComponent<RectMask2D>();
    Build::AddImage(viewport, QColor(36, 39, 48), Build::Hits::Catch);
    constexpr int kRows = 12;
    constexpr double kRowHeight = 90;
    // 12 rows of 90 make the content 1080 tall in a 480-unit viewport, leaving 600 units to
    // scroll. The height is computed from the row count, so adding rows extends the scroll range.
    ScreenObject *content
        = Row(viewport, QStringLiteral("Content"), 0, kRows * kRowHeight, 0, kWidth);
    for (int i = 0; i < kRows; ++i) {
        // Rows start every 90 units but are 84 tall. The content has no image of its own, so the
        // viewport's darker fill shows through the 6-unit gaps.
        ScreenObject *row = Row(content,
                                QStringLiteral("Row%1").arg(i),
                                i * kRowHeight,
                                kRowHeight - 6,
                                0,
                                kWidth);
        Build::AddImage(row, i % 2 ? QColor(58, 62, 76) : QColor(66, 70, 86), Build::Hits::Catch);
        // Captions count from 1 while object names count from 0, so "Row0" shows as the first row.
        AddLabel(Row(row, QStringLiteral("Label"), 17, 60, 20, kWidth - 40),
                 QStringLiteral("第%1行 <color=#A0D0FF>行囊物品</color>").arg(i + 1),
                 36);
    }
    auto *scroll = scrollObject->AddComponent<ScrollRect>();
    // The content is exactly as wide as the viewport, so only vertical dragging has any use.
    scroll->horizontal = false;
    scroll->SetViewport(viewport);
    scroll->SetContent(content);

    ScreenObject *statusObject = Row(root, QStringLiteral("Status"), 1760, 100);
    Build::AddImage(statusObject, QColor(30, 60, 40), Build::Hits::Catch);
    RichTextLabel *statusLabel = CentredLabel(statusObject, QStringLiteral("就绪"), 40);
    // From here on Report has somewhere to write. CentredLabel names its object "Label", which
    // completes the path "Gallery/Status/Label"; renaming the root, this row or that label breaks
    // lookups by path.
    gallery->status = statusLabel->RefAs<RichTextLabel>();
}
