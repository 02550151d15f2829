/*
 * Builds the account pages in code: log-in, registration, identity check, server list and
 * character creation, along with their backdrop and the toggles used as list entries. A builder
 * receives a root object and fills it through the helpers of the unnamed namespace, which place
 * children by pixel coordinates. The page builders finish by adding the screen component to the
 * root and giving it weak references to the widgets it works with. RegisterAll connects the
 * builders to their template names, so it must run before one of these templates is asked for by
 * name.
 */
#include "account/AccountTemplates.h"

#include "account/CreateCharacterUI.h"
#include "account/Login.h"
#include "account/Reg.h"
#include "account/ServerSelect.h"
#include "account/Verify.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "popups/Palette.h"
#include "popups/Popup.h"
#include "popups/PopupTemplates.h"

#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace AccountTemplates {

namespace {

using Platform::ScreenObject;
using Align = Platform::RichTextLabel::HorizontalAlignment;
using VAlign = Platform::RichTextLabel::VerticalAlignment;
using Palette::kCinnabar;
using Palette::kGold;
using Palette::kInk;
using Palette::kPanel;
using Palette::kPanelLight;
using Palette::kParchment;
using Platform::Build::AddFill;

using Palette::kFieldFill;
using Palette::kGoldDeep;
using Palette::kMuted;
const QColor kMist{60, 64, 72, 90}; // ink-wash mountains
const QColor kMistNear{40, 43, 50, 160};

// A rectangle measured from the parent's top-left corner, y downwards: what a designer reads
// off a 1080 x 1920 mock-up.
ScreenObject *
Place(ScreenObject *parent, const QString &name, double x, double y, double w, double h)
{
    ScreenObject *object = ScreenObject::Create(name, parent);
    Platform::RectTransform &r = object->rect;
    // Both anchors sit on the parent's top-left corner, which is (0, 1) because y points upwards
    // here, and the pivot is the object's own top-left corner. That is why y is negated below: a y
    // of 420 puts the top edge 420 under the parent's top. As the two anchors coincide, sizeDelta
    // is the full size and the object does not stretch with its parent.
    r.anchorMin = r.anchorMax = QPointF(0, 1);
    r.pivot = QPointF(0, 1);
    r.anchoredPosition = QPointF(x, -y);
    r.sizeDelta = QSizeF(w, h);
    return object;
}

Platform::RichTextLabel *Text(ScreenObject *object,
                              const QString &text,
                              double size,
                              const QColor &color,
                              Align align = Align::Left,
                              VAlign valign = VAlign::Middle)
{
    // The label becomes part of the given object, so the object's rectangle is the area in which
    // the text is aligned. The defaults, left and middle, suit a caption that shares a row with a
    // field of the same height.
    Platform::RichTextLabel *label = Platform::Build::AddLabel(object, text, size, color);
    label->SetHorizontalAlignment(align);
    label->SetVerticalAlignment(valign);
    return label;
}

// A gold-framed well for typing, with a placeholder; Chinese comes through the input method.
Platform::InputField *MakeInput(ScreenObject *parent,
                                const QString &name,
                                double x,
                                double y,
                                double w,
                                double h,
                                const QString &placeholder,
                                Platform::InputField::ContentType type)
{
    ScreenObject *object = Place(parent, name, x, y, w, h);
    // The outer object is both the frame and the hit area of the field. The well is inset by 2 on
    // its sides, which leaves a gold line of that width showing around it.
    Platform::Build::AddImage(object, kGoldDeep, Platform::Build::Hits::Catch);
    ScreenObject *well = AddFill(object, QStringLiteral("Well"), 2);
    Platform::Build::AddImage(well, kFieldFill);
    ScreenObject *textObject = AddFill(object, QStringLiteral("Text"));
    Platform::RichTextLabel *typed = Text(textObject, QString(), 40, kParchment);
    // These margins must equal those of the placeholder below, so that typed text starts at the
    // same place as the hint it replaces.
    typed->SetMargins({28, 0, 28, 0});
    // The field stays on one line and shows what was typed literally: with rich text on, typed
    // markup such as "<b>" would be taken as formatting.
    typed->SetEnableWordWrapping(false);
    typed->SetRichText(false);
    ScreenObject *hintObject = AddFill(object, QStringLiteral("Placeholder"));
    Platform::RichTextLabel *hint = Text(hintObject, placeholder, 36, kMuted);
    hint->SetMargins({28, 0, 28, 0});
    // The input component goes on the outer object, the one that catches hits, and not on the well
    // or the text. The two labels have to exist by now because they are handed over here.
    auto *input = object->AddComponent<Platform::InputField>();
    input->contentType = type;
    input->SetTextComponent(typed);
    input->SetPlaceholder(hint);
    return input;
}

// A label on the left of a field.
void FieldLabel(ScreenObject *parent,
                const QString &name,
                const QString &text,
                double x,
                double y,
                double w,
                double h)
{
    Text(Place(parent, name, x, y, w, h), text, 38, kGold);
}

// The gold call-to-action button.
Platform::Button *PrimaryButton(ScreenObject *parent,
                                const QString &name,
                                const QString &label,
                                double x,
                                double y,
                                double w,
                                double h)
{
    ScreenObject *object = Place(parent, name, x, y, w, h);
    Platform::Build::AddImage(object, kGold, Platform::Build::Hits::Catch);
    // The inset of 4 leaves the gold of the outer object visible as a frame around the darker
    // face. The button component is added to the outer object, so the frame and the face belong to
    // one press area.
    ScreenObject *inner = AddFill(object, QStringLiteral("Inner"), 4);
    Platform::Build::AddImage(inner, QColor(150, 118, 66, 255));
    Text(AddFill(object, QStringLiteral("Label")), label, 46, QColor(24, 20, 16), Align::Center);
    return object->AddComponent<Platform::Button>();
}

// A quieter framed button.
Platform::Button *SecondaryButton(ScreenObject *parent,
                                  const QString &name,
                                  const QString &label,
                                  double x,
                                  double y,
                                  double w,
                                  double h,
                                  double fontSize = 36)
{
    ScreenObject *object = Place(parent, name, x, y, w, h);
    // The position comes from Place and the whole look from the popup templates, so a change to
    // the shared button style there reaches these buttons too. PrimaryButton above draws its own
    // face and does not follow such a change.
    return PopupTemplates::AddButton(object, label, fontSize);
}

// A choice chip: a framed strip whose gold face shows while it is on; the label is its only text.
Platform::Toggle *MakeChip(ScreenObject *object, const QString &label, double fontSize)
{
    // The chip is stacked from back to front: frame, unlit face, lit mark, caption. The order of
    // these calls is the order of the children, and the frame is the part that catches hits.
    Platform::Build::AddImage(object, kGoldDeep, Platform::Build::Hits::Catch);
    ScreenObject *face = AddFill(object, QStringLiteral("Face"), 2);
    Platform::Build::AddImage(face, kPanelLight);
    // The mark has the same inset as the face and so covers it exactly. Only the mark is given to
    // the toggle as its graphic, which leaves the face in place for the off state.
    ScreenObject *check = AddFill(object, QStringLiteral("Checkmark"), 2);
    Platform::Image *mark = Platform::Build::AddImage(check, Palette::kGoldDim);
    // A thin strip at the foot of the mark: its upper-right anchor lies on the bottom edge, and
    // the offset lifts that corner by 6.
    ScreenObject *edge
        = Platform::Build::AddRect(check,
                                   QStringLiteral("Edge"),
                                   {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, 6)});
    Platform::Build::AddImage(edge, kGold);
    // The caption hangs on the chip itself and not on the mark, so it does not belong to the part
    // that the toggle shows and hides. The object name "Label" is relied on by BuildServerButton,
    // which looks it up.
    Text(AddFill(object, QStringLiteral("Label")), label, fontSize, kParchment, Align::Center);
    auto *toggle = object->AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
    return toggle;
}

Platform::Toggle *PlaceChip(ScreenObject *parent,
                            const QString &name,
                            const QString &label,
                            double x,
                            double y,
                            double w,
                            double h,
                            double fontSize = 38)
{
    // For chips at a fixed place on a page. The list toggles call MakeChip on their own root
    // instead, because a layout group in the page gives them their position.
    return MakeChip(Place(parent, name, x, y, w, h), label, fontSize);
}

// The section caption with a short cinnabar seal before it.
void Caption(ScreenObject *parent,
             const QString &name,
             const QString &text,
             double x,
             double y,
             double w)
{
    ScreenObject *object = Place(parent, name, x, y, w, 60);
    // The seal is centred in the row of 60: 14 above, 32 high, 14 below. The text starts at 26,
    // which leaves a gap of 16 after the seal, and its width is cut by the same 26 so that it ends
    // at w. With w = 600 the text is 574 wide.
    ScreenObject *seal = Place(object, QStringLiteral("Seal"), 0, 14, 10, 32);
    Platform::Build::AddImage(seal, kCinnabar);
    Text(Place(object, QStringLiteral("Text"), 26, 0, w - 26, 60), text, 38, kGold);
}

// Distant and near ink-wash ridges across the lower part of a page, painted once.
void InkMountains(ScreenObject *root, double width, double top)
{
    // The picture reaches from top to the bottom of a 1920 page: a top of 1080 gives a height of
    // 840, a top of 1500 gives 420. Width must be above 0 and top below 1920, since the curve
    // divides by w and an image without area cannot be painted on.
    const int w = int(width);
    const int h = int(1920 - top);
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is painted.
    // Transparent keeps the page's own fill visible above the ridges.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The base is a fraction of the picture height counted from the top, the amplitude is in
    // pixels, and the phase shifts the waves so that the ridges do not run in parallel. The order
    // matters: the faint far ridge comes first, and the darker, more opaque near ones are painted
    // over it.
    const struct
    {
        double base, amplitude, phase;
        QColor color;
    } ridges[] = {{0.30, 90, 0.4, QColor(78, 84, 96, 70)},
                  {0.48, 110, 2.1, QColor(58, 63, 73, 110)},
                  {0.70, 80, 3.7, QColor(36, 39, 46, 170)},
                  {0.86, 60, 5.2, QColor(20, 22, 26, 230)}};
    for (const auto &r : ridges) {
        QPainterPath path;
        // The outline starts in the bottom-left corner, follows the ridge from left to right and
        // returns through the bottom-right corner, so the fill covers everything below the curve.
        path.moveTo(0, h);
        // Samples are 8 pixels apart. For a width of 1080 that makes 135 steps and the last sample
        // falls exactly on the right edge; a width that is not a multiple of 8 would end a little
        // short of it.
        for (int x = 0; x <= w; x += 8) {
            // t runs from 0 to 1 across the picture, so the shape of a ridge does not depend on
            // the width. The two sine weights add up to 1, which keeps the curve within one
            // amplitude of its base. The first ridge at height 840 has its base at 252 and stays
            // between 162 and 342; at x = 0 the wave is about 0.52 and y about 205. The wave is
            // subtracted because image y grows downwards.
            const double t = double(x) / w;
            const double y = r.base * h
                             - r.amplitude
                                   * (0.6 * std::sin(t * 5.0 + r.phase)
                                      + 0.4 * std::sin(t * 11.0 + 2 * r.phase));
            path.lineTo(x, y);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        painter.fillPath(path, r.color);
    }
    // Painting is closed before the image is handed on, so no active painter is still attached to
    // it when it becomes a picture.
    painter.end();
    ScreenObject *ink = Place(root, QStringLiteral("InkWash"), 0, top, width, h);
    Platform::Build::AddImage(ink, Qt::white)->SetPicture(picture);
}

void MakePopupRoot(ScreenObject &root, QSizeF size)
{
    // Centres a page of fixed size in its parent: equal anchors in the middle mean that sizeDelta
    // is the size itself. The two full pages, log-in and character creation, use this; the windows
    // with a title get their root set up by BuildPopupFrame.
    Platform::RectTransform &r = root.rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    r.anchoredPosition = QPointF(0, 0);
    r.sizeDelta = size;
    root.AddComponent<Platform::Animator>();
    root.AddComponent<Popup>();
}

template <class T> Platform::WeakRef<T> Ref(T *component)
{
    // The screens hold weak references, so they do not keep a widget alive. A null component gives
    // an empty reference, which lets a caller pass the result of a lookup directly. The word
    // "template" is required by the language because RefAs is a member template of a dependent
    // type.
    return component ? component->template RefAs<T>() : Platform::WeakRef<T>();
}

} // namespace

void BuildLogin(ScreenObject &root)
{
    constexpr double W = 1080;
    // The page is assembled from back to front: fill and mountains, title, form panel, the loose
    // buttons and texts, and at last the screen component, which needs the widgets made before it.
    MakePopupRoot(root, QSizeF(W, 1920));
    Platform::Build::AddImage(&root, kInk, Platform::Build::Hits::Catch);
    InkMountains(&root, W, 1080);

    // Title: the game's name as a brushed banner, a cinnabar seal beside it.
    ScreenObject *title = Place(&root, QStringLiteral("Title"), 0, 190, W, 200);
    Text(title, QStringLiteral("江湖行"), 150, kGold, Align::Center);
    // The title strip spans the full width with its text centred, so the seal is placed by page
    // coordinates and shares that strip. It has to be moved by hand when the title or its size
    // changes.
    ScreenObject *seal = Place(&root, QStringLiteral("Seal"), 800, 200, 96, 96);
    Platform::Build::AddImage(seal, kCinnabar);
    Text(AddFill(seal, QStringLiteral("Text")),
         QStringLiteral("侠"),
         60,
         kParchment,
         Align::Center);
    Text(Place(&root, QStringLiteral("Subtitle"), 0, 400, W, 70),
         QStringLiteral("一剑霜寒十四州"),
         44,
         kParchment,
         Align::Center);
    // Centred by its numbers: 240 on the left, 600 for the line, 240 on the right make 1080.
    ScreenObject *rule = Place(&root, QStringLiteral("Rule"), 240, 486, 600, 3);
    Platform::Build::AddImage(rule, kGoldDeep);

    // The form on a dark panel framed in gold.
    constexpr double PX = 90, PY = 600, PW = 900, PH = 760;
    // The panel is centred, 90 + 900 + 90 = 1080, and ends at 600 + 760 = 1360. The row of
    // platform buttons starts at 1400, so a taller panel would close that gap of 40.
    ScreenObject *frame = Place(&root, QStringLiteral("Panel"), PX, PY, PW, PH);
    Platform::Build::AddImage(frame, kGoldDeep, Platform::Build::Hits::Catch);
    ScreenObject *panel = AddFill(frame, QStringLiteral("Face"), 3);
    Platform::Build::AddImage(panel, kPanel);

    // The fields are children of the outer frame and not of its face, so their coordinates count
    // from the gold edge. Label and field meet at 220, and the field ends at 840, which leaves 60
    // on the right as on the left. The rows are 160 apart: 120 for the field and 40 between them.
    FieldLabel(frame, QStringLiteral("UserLabel"), QStringLiteral("账号"), 60, 70, 160, 120);
    Platform::InputField *user = MakeInput(frame,
                                           QStringLiteral("UsernameInput"),
                                           220,
                                           70,
                                           620,
                                           120,
                                           QStringLiteral("6-12位字母或数字"),
                                           Platform::InputField::ContentType::Standard);
    FieldLabel(frame, QStringLiteral("PassLabel"), QStringLiteral("密码"), 60, 230, 160, 120);
    Platform::InputField *pass = MakeInput(frame,
                                           QStringLiteral("PasswordInput"),
                                           220,
                                           230,
                                           620,
                                           120,
                                           QStringLiteral("6-12位字母或数字"),
                                           Platform::InputField::ContentType::Password);
    Platform::Button *login = PrimaryButton(frame,
                                            QStringLiteral("LoginButton"),
                                            QStringLiteral("踏 入 江 湖"),
                                            60,
                                            420,
                                            780,
                                            140);
    // This button and the next share the width of the one above: 60 to 430, a gap of 40, then 470
    // to 840.
    Platform::Button *reg = SecondaryButton(frame,
                                            QStringLiteral("RegisterButton"),
                                            QStringLiteral("注册账号"),
                                            60,
                                            600,
                                            370,
                                            110);
    Platform::Button *qq = SecondaryButton(frame,
                                           QStringLiteral("JoinQQGroupButton"),
                                           QStringLiteral("加入玩家群"),
                                           470,
                                           600,
                                           370,
                                           110);

    // Buttons of the distribution platform's build; hidden on the standard build.
    Platform::Button *tap = SecondaryButton(&root,
                                            QStringLiteral("TapLoginButton"),
                                            QStringLiteral("TapTap 登录"),
                                            90,
                                            1400,
                                            430,
                                            110);
    // The pair lines up with the form panel above: 90 to 520, then 560 to 990.
    Platform::Button *tapFeed = SecondaryButton(&root,
                                                QStringLiteral("TapDynamicLoginButton"),
                                                QStringLiteral("社区动态"),
                                                560,
                                                1400,
                                                430,
                                                110);
    Platform::Button *notes = SecondaryButton(&root,
                                              QStringLiteral("UpdateAnnouncementButton"),
                                              QStringLiteral("更新公告"),
                                              780,
                                              60,
                                              240,
                                              90,
                                              32);

    Text(Place(&root, QStringLiteral("Motto"), 0, 1560, W, 60),
         QStringLiteral("抵制不良游戏 · 拒绝盗版游戏 · 注意自我保护 · 谨防受骗上当"),
         28,
         kMuted,
         Align::Center);
    // Created without text. The screen gets a reference to this label below, and the area of 110
    // has room for more than one line at size 30.
    Platform::RichTextLabel *version
        = Text(Place(&root, QStringLiteral("VersionText"), 0, 1760, W, 110),
               QString(),
               30,
               kMuted,
               Align::Center);

    // The component is added once the widgets exist, but its references are filled only after
    // AddComponent has returned. Code that runs inside that call, such as the constructor, still
    // finds them empty.
    auto *screen = root.AddComponent<UI::Example::Login>();
    screen->usernameInput = Ref(user);
    screen->passwordInput = Ref(pass);
    screen->loginButton = Ref(login);
    screen->registerButton = Ref(reg);
    screen->joinQQGroupButton = Ref(qq);
    screen->tapLoginButton = Ref(tap);
    screen->tapDynamicLoginButton = Ref(tapFeed);
    screen->updateAnnouncementButton = Ref(notes);
    screen->versionText = Ref(version);
}

void BuildBackdrop(ScreenObject &root)
{
    // The backdrop stretches with its parent, while the mountains and the title keep the
    // coordinates of a 1080 wide page. It has neither the Popup component nor a fill that is set
    // to catch hits, so it is scenery and not a page of its own.
    Platform::RectTransform &r = root.rect;
    r.Stretch();
    Platform::Build::AddImage(&root, kInk);
    // The same width and top as on the log-in page give the same ridges, since the picture depends
    // on those two values alone. Change both calls together if the pages are to match.
    InkMountains(&root, 1080, 1080);
    // The game's name, faint, for the screens that follow the log-in page.
    Text(Place(&root, QStringLiteral("Title"), 0, 120, 1080, 200),
         QStringLiteral("江湖行"),
         150,
         QColor(kGold.red(), kGold.green(), kGold.blue(), 60),
         Align::Center);
}

void BuildRegister(ScreenObject &root)
{
    // BuildPopupFrame makes the title bar and returns the area for the widgets, whose coordinates
    // count from that area and not from the root. The screen component still goes on the root. The
    // offset set after this call is negative because anchored positions count upwards, so -70
    // lowers the window.
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("注册账号"), QSizeF(940, 1120));
    // A little below the centre, so that the log-in page's title stays readable above it.
    root.rect.anchoredPosition = QPointF(0, -70);
    // Content is 880 x 960 inside the frame.
    Text(Place(content, QStringLiteral("Hint"), 20, 20, 840, 90),
         QStringLiteral("初入江湖，先立名号。账号与密码均为6-12位字母或数字。"),
         32,
         kMuted);
    // Three rows follow at 130, 280 and 430, each 120 high with 30 between them. A field runs from
    // 180 to 860, which leaves the same 20 on the right of the 880 wide content as the label has
    // on the left.
    FieldLabel(content, QStringLiteral("UserLabel"), QStringLiteral("账号"), 20, 130, 160, 120);
    Platform::InputField *user = MakeInput(content,
                                           QStringLiteral("UsernameInput"),
                                           180,
                                           130,
                                           680,
                                           120,
                                           QStringLiteral("请输入账号"),
                                           Platform::InputField::ContentType::Standard);
    FieldLabel(content, QStringLiteral("PassLabel"), QStringLiteral("密码"), 20, 280, 160, 120);
    Platform::InputField *pass = MakeInput(content,
                                           QStringLiteral("PasswordInput"),
                                           180,
                                           280,
                                           680,
                                           120,
                                           QStringLiteral("请输入密码"),
                                           Platform::InputField::ContentType::Password);
    FieldLabel(content, QStringLiteral("ConfirmLabel"), QStringLiteral("确认"), 20, 430, 160, 120);
    // Built like the password field above, with its own reference in the screen. This builder sets
    // up no comparison of the two texts.
    Platform::InputField *confirm = MakeInput(content,
                                              QStringLiteral("ConfirmPasswordInput"),
                                              180,
                                              430,
                                              680,
                                              120,
                                              QStringLiteral("请再次输入密码"),
                                              Platform::InputField::ContentType::Password);
    Platform::Button *reg = PrimaryButton(content,
                                          QStringLiteral("RegisterButton"),
                                          QStringLiteral("立 即 注 册"),
                                          20,
                                          620,
                                          840,
                                          140);
    // The object name also occurs on the log-in page, where it stands for the main button; here it
    // is the way back. The screen is given a direct reference, so the name does not have to be
    // unique across pages.
    Platform::Button *back = SecondaryButton(content,
                                             QStringLiteral("LoginButton"),
                                             QStringLiteral("已有账号，返回登录"),
                                             20,
                                             800,
                                             840,
                                             110);
    auto *screen = root.AddComponent<UI::Example::Reg>();
    screen->usernameInput = Ref(user);
    screen->passwordInput = Ref(pass);
    screen->confirmPasswordInput = Ref(confirm);
    screen->registerButton = Ref(reg);
    screen->loginButton = Ref(back);
}

void BuildVerify(ScreenObject &root)
{
    // The content area is 1440 high and is used from top to bottom: notice to 900, fields from 940
    // to 1210, button from 1270 to 1410. A longer notice means moving everything below it.
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("实名认证"), QSizeF(1000, 1600));
    // Content is 940 x 1440; the notice is sized to its sixteen lines at this width.
    ScreenObject *noticeFrame = Place(content, QStringLiteral("Notice"), 0, 0, 940, 900);
    Platform::Build::AddImage(noticeFrame, QColor(40, 36, 30, 235));
    // The text is empty and is reached through descriptionText. Top alignment makes a short notice
    // start at the upper edge instead of floating in the middle of the frame.
    Platform::RichTextLabel *notice = Text(AddFill(noticeFrame, QStringLiteral("Text")),
                                           QString(),
                                           31,
                                           kParchment,
                                           Align::Left,
                                           VAlign::Top);
    notice->SetRichText(false);
    // The margins of 24 above and below leave 852 of the 900, which is about 53 for each of the
    // sixteen lines at size 31 with the extra spacing. Larger values here can push the last line
    // out of the frame.
    notice->SetMargins({30, 24, 30, 24});
    notice->SetLineSpacing(6);
    FieldLabel(content, QStringLiteral("NameLabel"), QStringLiteral("姓名"), 0, 940, 170, 120);
    Platform::InputField *name = MakeInput(content,
                                           QStringLiteral("RealNameInput"),
                                           170,
                                           940,
                                           770,
                                           120,
                                           QStringLiteral("请输入真实姓名"),
                                           Platform::InputField::ContentType::Standard);
    FieldLabel(content, QStringLiteral("IdLabel"), QStringLiteral("身份证"), 0, 1090, 170, 120);
    // The field accepts letters as well as digits, because an identity number of 18 characters can
    // end in an X. A digits-only content type would shut those numbers out.
    Platform::InputField *id = MakeInput(content,
                                         QStringLiteral("IdCardInput"),
                                         170,
                                         1090,
                                         770,
                                         120,
                                         QStringLiteral("请输入18位身份证号"),
                                         Platform::InputField::ContentType::Standard);
    Platform::Button *verify = PrimaryButton(content,
                                             QStringLiteral("VerifyButton"),
                                             QStringLiteral("验 明 正 身"),
                                             0,
                                             1270,
                                             940,
                                             140);
    // The screen receives the notice label along with the two fields and the button, as it is the
    // only way it has here to reach that text.
    auto *screen = root.AddComponent<UI::Example::Verify>();
    screen->realNameInput = Ref(name);
    screen->idCardInput = Ref(id);
    screen->verifyButton = Ref(verify);
    screen->descriptionText = Ref(notice);
}

void BuildServerButton(ScreenObject &root)
{
    // The server list controls the height of its children, so the size set here is not enough
    // within the list. The layout element repeats 170 as preferred and minimum height for the
    // layout to use; keep the three numbers equal.
    root.rect.sizeDelta = QSizeF(860, 170);
    auto *element = root.AddComponent<Platform::LayoutElement>();
    element->SetPreferredHeight(170);
    element->SetMinHeight(170);
    // The caption starts empty because one template serves every server in the list. The search
    // below must come before the seal is added: at that point the chip's caption is the only label
    // under the root, while the seal brings a second one.
    Platform::Toggle *toggle = MakeChip(&root, QString(), 40);
    // The caption is the chip's label, laid out on the left over two lines.
    if (auto *label
        = root.GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes)) {
        label->SetHorizontalAlignment(Align::Left);
        // The left margin clears the seal placed below: that one ends at 36 + 60 = 96, so the text
        // starts 24 after it.
        label->SetMargins({120, 0, 40, 0});
        label->SetLineSpacing(8);
    }
    // Centred in the height of the button: 55 + 60 + 55 = 170. It has to move when the button
    // height changes.
    ScreenObject *active = Place(&root, QStringLiteral("Active"), 36, 55, 60, 60);
    Platform::Build::AddImage(active, kCinnabar);
    Text(AddFill(active, QStringLiteral("Mark")),
         QStringLiteral("选"),
         34,
         kParchment,
         Align::Center);
    // The caption takes the toggle's tint, so a server that cannot be entered reads greyed out.
    if (auto *label = root.FindChild(QStringLiteral("Label"))) {
        // The label is found by the name that MakeChip gives it. Renaming it there would skip this
        // branch, and the disabled colour would no longer be tied to the caption.
        toggle->SetTargetGraphic(label->GetComponent<Platform::RichTextLabel>());
        toggle->colors.disabledColor = QColor(150, 150, 150, 150);
    }
}

void BuildServerSelect(ScreenObject &root)
{
    // The widgets below go into the returned content area, while the close button is part of the
    // frame and is picked up at the end of this function.
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("选择大区"), QSizeF(980, 1220));
    // Content is 920 x 1060, the list room for three servers.
    Text(Place(content, QStringLiteral("Hint"), 20, 0, 880, 80),
         QStringLiteral("择一方天地，开始阁下的江湖之旅"),
         34,
         kMuted);
    // Three buttons need 3 * 170 + 2 * 24 = 558 of these 700, and a fourth would need 752. The
    // retry button further down is centred on this area: its middle is 390 + 60 = 450, halfway
    // between 100 and 800. Move the two together.
    ScreenObject *list = Place(content, QStringLiteral("ServerList"), 30, 100, 860, 700);
    auto *layout = list->AddComponent<Platform::VerticalLayoutGroup>();
    layout->spacing = 24;
    // The layout sets width and height of its children. Width is stretched to the list, but height
    // is not, so one or two servers keep their height of 170 instead of being pulled over the
    // whole area.
    layout->childControlHeight = true;
    layout->childControlWidth = true;
    layout->childForceExpandHeight = false;
    layout->childForceExpandWidth = true;
    // With switching off disallowed, a tap on the chosen server does not clear the choice. A new
    // choice is made by picking another one.
    list->AddComponent<Platform::ToggleGroup>()->allowSwitchOff = false;
    // Starts 70 under the list, which ends at 800, and ends at 1020 within the content height of
    // 1060. Left and right edges match those of the list.
    Platform::Button *enter = PrimaryButton(content,
                                            QStringLiteral("EnterGameButton"),
                                            QStringLiteral("进 入 游 戏"),
                                            30,
                                            870,
                                            860,
                                            150);
    // Over the empty list while it could not be fetched.
    Platform::Button *retry = SecondaryButton(content,
                                              QStringLiteral("RetryButton"),
                                              QStringLiteral("重新获取服务器列表"),
                                              160,
                                              390,
                                              600,
                                              120,
                                              38);
    auto *screen = root.AddComponent<UI::Example::ServerSelect>();
    screen->serverButtonContainer = list->Ref();
    // The screen gets a template name here and not an object, so the buttons are created from that
    // name when they are needed. It has to be the name under which RegisterAll registers
    // BuildServerButton.
    screen->serverButtonPrefab = QString::fromLatin1(kServerButton);
    screen->enterGameButton = Ref(enter);
    screen->retryButton = Ref(retry);
    // The frame's close button leads back to the log-in page.
    if (ScreenObject *close = root.FindInDescendants(QStringLiteral("CloseButton"))) {
        // The close button was made by BuildPopupFrame and is found by name among all descendants.
        // When the frame has none, backButton simply keeps its empty reference.
        screen->backButton = Ref(close->GetComponent<Platform::Button>());
    }
}

void BuildTalentToggle(ScreenObject &root)
{
    // The width equals the cell width of the talent grid in BuildCreateCharacter. Four of them
    // with three gaps of 10 take 958 of the 960 there, so a wider chip does not fit four to a row.
    root.rect.sizeDelta = QSizeF(232, 80);
    MakeChip(&root, QString(), 32);
}

void BuildStyleToggle(ScreenObject &root)
{
    // The same size as a cell of the style grid in BuildCreateCharacter; change the two together.
    // The caption is empty because the template is shared by the entries of that grid.
    root.rect.sizeDelta = QSizeF(450, 150);
    MakeChip(&root, QString(), 44);
}

void BuildCreateCharacter(ScreenObject &root)
{
    constexpr double W = 1080;
    constexpr double M = 60; // side margin
    // The page runs from top to bottom in bands: title bar, four rows of common choices, then the
    // area for the chosen mode, and the create button last. The bands are placed by absolute page
    // coordinates, so a taller one means shifting those below it.
    MakePopupRoot(root, QSizeF(W, 1920));
    Platform::Build::AddImage(&root, kInk, Platform::Build::Hits::Catch);
    // The ridges start at 1500 here, lower than on the log-in page, and fill only the last 420 of
    // the page.
    InkMountains(&root, W, 1500);

    ScreenObject *bar = Place(&root, QStringLiteral("TitleBar"), 0, 0, W, 150);
    Platform::Build::AddImage(bar, kPanelLight);
    Text(AddFill(bar, QStringLiteral("Title")),
         QStringLiteral("创建角色"),
         60,
         kGold,
         Align::Center);
    // The button is a child of the bar and centred in it: 35 + 80 + 35 = 150. The title fills the
    // same bar and is centred across the full width, independent of the button.
    Platform::Button *back = SecondaryButton(bar,
                                             QStringLiteral("BackButton"),
                                             QStringLiteral("返回登录"),
                                             30,
                                             35,
                                             200,
                                             80,
                                             32);
    ScreenObject *barRule = Place(&root, QStringLiteral("TitleRule"), 0, 150, W, 3);
    Platform::Build::AddImage(barRule, kGold);

    FieldLabel(&root, QStringLiteral("NameLabel"), QStringLiteral("名号"), M, 190, 170, 110);
    // The field starts at 60 + 170 = 230 and is 1080 - 120 - 170 = 790 wide, so it ends at 1020,
    // one margin short of the page edge. The hint only tells the length rule; no limit is set on
    // the field in this builder.
    Platform::InputField *name = MakeInput(&root,
                                           QStringLiteral("CharacterNameInput"),
                                           M + 170,
                                           190,
                                           W - 2 * M - 170,
                                           110,
                                           QStringLiteral("2-4个汉字"),
                                           Platform::InputField::ContentType::Standard);

    FieldLabel(&root, QStringLiteral("GenderLabel"), QStringLiteral("性别"), M, 330, 170, 100);
    // The rows of chips use the same column as the name field, from 230 with a width of 790. Two
    // chips of 380 with a gap of 30 fill it exactly. The toggle group sits on this container, the
    // parent of its chips.
    ScreenObject *gender = Place(&root, QStringLiteral("Gender"), M + 170, 330, 790, 100);
    auto *genderGroup = gender->AddComponent<Platform::ToggleGroup>();
    Platform::Toggle *male
        = PlaceChip(gender, QStringLiteral("MaleToggle"), QStringLiteral("男"), 0, 0, 380, 100);
    Platform::Toggle *female
        = PlaceChip(gender, QStringLiteral("FemaleToggle"), QStringLiteral("女"), 410, 0, 380, 100);

    FieldLabel(&root, QStringLiteral("PersonalityLabel"), QStringLiteral("性格"), M, 460, 170, 100);
    ScreenObject *personality = Place(&root, QStringLiteral("Personality"), M + 170, 460, 790, 100);
    auto *personalityGroup = personality->AddComponent<Platform::ToggleGroup>();
    int index = 0;
    // The chips are 200 apart and 185 wide, so four of them end at 3 * 200 + 185 = 785 and fit
    // into 790, while a fifth would start outside. The object names count from 1. No pointer to a
    // chip is kept: the screen receives the group alone.
    for (const char *label : kPersonalities) {
        PlaceChip(personality,
                  QStringLiteral("Personality%1").arg(index + 1),
                  QString::fromUtf8(label),
                  index * 200.0,
                  0,
                  185,
                  100,
                  34);
        ++index;
    }

    FieldLabel(&root, QStringLiteral("ModeLabel"), QStringLiteral("阅历"), M, 590, 170, 100);
    ScreenObject *mode = Place(&root, QStringLiteral("ExperienceMode"), M + 170, 590, 790, 100);
    // The two modes lead to the two areas built next. The screen gets both toggles and the
    // containers, and nothing in this builder hides the area of the mode that is not chosen.
    auto *modeGroup = mode->AddComponent<Platform::ToggleGroup>();
    Platform::Toggle *novice = PlaceChip(mode,
                                         QStringLiteral("NoviceToggle"),
                                         QStringLiteral("初出茅庐（萌新）"),
                                         0,
                                         0,
                                         380,
                                         100,
                                         34);
    Platform::Toggle *veteran = PlaceChip(mode,
                                          QStringLiteral("VeteranToggle"),
                                          QStringLiteral("久经江湖（老手）"),
                                          410,
                                          0,
                                          380,
                                          100,
                                          34);

    // Novice: a ready-made fighting style.
    ScreenObject *noviceArea
        = Place(&root, QStringLiteral("NoviceContainer"), M, 730, W - 2 * M, 700);
    // This area and the talent area below share the same top-left corner at 60, 730, so they are
    // alternatives and not meant to be seen together. Its lower part also reaches past 1360, where
    // the attribute rows begin.
    Caption(noviceArea, QStringLiteral("Caption"), QStringLiteral("选择流派"), 0, 0, 600);
    ScreenObject *styles
        = Place(noviceArea, QStringLiteral("NoviceContent"), 0, 80, W - 2 * M, 170);
    // Two columns of 450 with a gap of 60 fill the 960 of the container. Its height holds one row;
    // a second would lie between 250 and 400 of the novice area and run into the hint, which
    // starts at 280.
    auto *styleGrid = styles->AddComponent<Platform::GridLayoutGroup>();
    styleGrid->cellSize = QSizeF(450, 150);
    styleGrid->spacing = QSizeF(60, 20);
    styleGrid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    styleGrid->constraintCount = 2;
    auto *styleGroup = styles->AddComponent<Platform::ToggleGroup>();
    // The hint is fixed text that names a talent and the value 13 for each of the four attributes.
    // It does not follow any constant, so it must be edited by hand whenever the novice's starting
    // values change.
    Text(Place(noviceArea, QStringLiteral("NoviceHint"), 0, 280, W - 2 * M, 300),
         QStringLiteral("萌新少侠以「好运」为天赋，四项根基各为13，随所选流派修习入门武学，"
                        "可尽快领略江湖风光。"),
         34,
         kMuted,
         Align::Left,
         VAlign::Top);

    // Veteran: a talent and the four attributes.
    ScreenObject *talentArea
        = Place(&root, QStringLiteral("TalentContainer"), M, 730, W - 2 * M, 620);
    Caption(talentArea, QStringLiteral("Caption"), QStringLiteral("天赋"), 0, 0, 600);
    ScreenObject *talents
        = Place(talentArea, QStringLiteral("TalentContent"), 0, 70, W - 2 * M, 540);
    // Four columns take 4 * 232 + 3 * 10 = 958 of 960. Six rows need 6 * 78 + 5 * 12 = 528 of the
    // 540 available, so there is room for 24 talents; a seventh row would reach the attributes.
    auto *talentGrid = talents->AddComponent<Platform::GridLayoutGroup>();
    talentGrid->cellSize = QSizeF(232, 78);
    talentGrid->spacing = QSizeF(10, 12);
    talentGrid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    talentGrid->constraintCount = 4;
    auto *talentGroup = talents->AddComponent<Platform::ToggleGroup>();

    // Starts 10 under the talent area, which ends at 730 + 620 = 1350. It is a container of its
    // own beside that area, so the screen can address the two separately.
    ScreenObject *attributes
        = Place(&root, QStringLiteral("AttributeContainer"), M, 1360, W - 2 * M, 380);
    // Captions and object names run in parallel: index i must mean the same attribute in both
    // arrays. The same order is used again at the end, where sliders and values 0 to 3 are
    // assigned to strength, intelligence, constitution and agility.
    const char *names[] = {"臂力", "悟性", "根骨", "身法"};
    const char *objects[] = {"Strength", "Intelligence", "Constitution", "Agility"};
    Platform::Slider *sliders[4] = {};
    Platform::RichTextLabel *values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // A row is 80 high with 15 after it. The last one starts at 285 and ends at 365, inside
        // the container's 380.
        const double y = i * 95.0;
        const QString base = QString::fromLatin1(objects[i]);
        FieldLabel(attributes,
                   base + QStringLiteral("Label"),
                   QString::fromUtf8(names[i]),
                   0,
                   y,
                   140,
                   80);
        // The track is 40 high and lowered by 20, which centres it on the 80 high label. It ends
        // at 790, and the value text starts at 820. The track is also the part that catches hits
        // and later carries the slider.
        ScreenObject *track
            = Place(attributes, base + QStringLiteral("Slider"), 150, y + 20, 640, 40);
        Platform::Build::AddImage(track, kPanelLight, Platform::Build::Hits::Catch);
        // Fill and handle are created without a position because the slider they are handed to
        // moves them with its value. The handle is given just its own size.
        ScreenObject *fill = Platform::Build::AddRect(track, QStringLiteral("Fill"));
        Platform::Build::AddImage(fill, kGoldDeep);
        ScreenObject *handle = Platform::Build::AddRect(track, QStringLiteral("Handle"));
        handle->rect.sizeDelta = QSizeF(36, 30);
        Platform::Build::AddImage(handle, kGold);
        auto *slider = track->AddComponent<Platform::Slider>();
        slider->SetFillRect(fill);
        slider->SetHandleRect(handle);
        // The range is set before the value, so the start value is not measured against a default
        // range. The limits come from CreateCharacterUI, which keeps this page and its screen on
        // the same numbers. Setting the value without notification raises no change event while
        // the page is still half built.
        slider->SetMinValue(CreateCharacterUI::MIN_ATTRIBUTE);
        slider->SetMaxValue(CreateCharacterUI::MAX_ATTRIBUTE);
        slider->SetWholeNumbers(true);
        slider->SetValueWithoutNotify(CreateCharacterUI::START_ATTRIBUTE);
        sliders[i] = slider;
        // Stays empty here, since the silent start value above does not fill it either. The screen
        // is given the label and has to write the first number itself.
        values[i] = Text(Place(attributes, base + QStringLiteral("Text"), 820, y, 140, 80),
                         QString(),
                         40,
                         kParchment,
                         Align::Center);
    }

    // A child of the root and not of a mode area, so it stays whichever mode is chosen. It starts
    // 30 under the attribute container, which ends at 1740, and ends at 1900.
    Platform::Button *create = PrimaryButton(&root,
                                             QStringLiteral("CreateCharacterButton"),
                                             QStringLiteral("闯 荡 江 湖"),
                                             M,
                                             1770,
                                             W - 2 * M,
                                             130);

    auto *screen = root.AddComponent<CreateCharacterUI>();
    // The containers are passed as whole objects because the screen treats them as units, while
    // the widgets below are passed as typed component references.
    screen->talentContainer = talentArea->Ref();
    screen->attributeContainer = attributes->Ref();
    screen->noviceContainer = noviceArea->Ref();
    // Like the server button, the list chips are given by template name. These names must be the
    // ones RegisterAll uses for BuildTalentToggle and BuildStyleToggle.
    screen->talentTogglePrefab = QString::fromLatin1(kTalentToggle);
    screen->talentContent = talents->Ref();
    screen->noviceContent = styles->Ref();
    screen->noviceTogglePrefab = QString::fromLatin1(kStyleToggle);
    screen->experienceModeGroup = Ref(modeGroup);
    screen->noviceToggle = Ref(novice);
    screen->veteranToggle = Ref(veteran);
    screen->noviceStyleGroup = Ref(styleGroup);
    screen->talentToggleGroup = Ref(talentGroup);
    screen->characterNameInput = Ref(name);
    screen->genderGroup = Ref(genderGroup);
    screen->maleToggle = Ref(male);
    screen->femaleToggle = Ref(female);
    screen->personalityGroup = Ref(personalityGroup);
    // The indexes follow the arrays of names above. Reordering those arrays without these lines
    // would connect a caption to the wrong attribute.
    screen->strengthSlider = Ref(sliders[0]);
    screen->intelligenceSlider = Ref(sliders[1]);
    screen->constitutionSlider = Ref(sliders[2]);
    screen->agilitySlider = Ref(sliders[3]);
    screen->strengthText = Ref(values[0]);
    screen->intelligenceText = Ref(values[1]);
    screen->constitutionText = Ref(values[2]);
    screen->agilityText = Ref(values[3]);
    screen->createCharacterButton = Ref(create);
    screen->backButton = Ref(back);
}

QStringList PopupNames()
{
    // Lists the five pages only. The server button, the backdrop and the two chips are registered
    // below as well but are parts, not popups. A new page needs an entry here and in RegisterAll.
    return {QString::fromUtf8(kLogin),
            QString::fromUtf8(kRegister),
            QString::fromUtf8(kVerify),
            QString::fromUtf8(kServerSelect),
            QString::fromUtf8(kCreateCharacter)};
}

void RegisterAll()
{
    using Platform::Templates;
    // Only the builder's address is passed on, so registering creates no screen objects. The page
    // names are decoded as UTF-8, just as in PopupNames, so that both yield the same text for a
    // lookup. The names of the parts are read as Latin-1, as they are where the screens receive
    // them, and must therefore stay plain ASCII or be changed in both places.
    Templates::Register(QString::fromUtf8(kLogin), &BuildLogin);
    Templates::Register(QString::fromUtf8(kRegister), &BuildRegister);
    Templates::Register(QString::fromUtf8(kVerify), &BuildVerify);
    Templates::Register(QString::fromUtf8(kServerSelect), &BuildServerSelect);
    Templates::Register(QString::fromUtf8(kCreateCharacter), &BuildCreateCharacter);
    Templates::Register(QString::fromLatin1(kServerButton), &BuildServerButton);
    Templates::Register(QString::fromLatin1(kBackdrop), &BuildBackdrop);
    Templates::Register(QString::fromLatin1(kTalentToggle), &BuildTalentToggle);
    Templates::Register(QString::fromLatin1(kStyleToggle), &BuildStyleToggle);
}

} // namespace AccountTemplates
