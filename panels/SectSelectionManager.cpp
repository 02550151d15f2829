/*
 * Turns the server's sect list into buttons and opens a detail dialog for the one tapped.
 * ParseAndInitialize stores the parsed line in `sectData`, connects the toggles once and shows the
 * good list; after that a toggle going on shows its own list from whatever `sectData` then holds.
 * ShowSectCategory moves buttons between `pooledButtons` and `activeButtons`, and a live button
 * belongs to just one of them, hidden while it is pooled. Each shown button carries a copy of its
 * sect to ShowSectDetailDialog, which fills the quick dialog with the text and the join command.
 */
#include "panels/SectSelectionManager.h"

#include "launcher/LogUtils.h"
#include "logview/MainPlay.h"
#include "panels/PanelParts.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/DialogPrefabController.h"
#include "popups/PopupManger.h"
#include "text/AnsiToRichTextConverter.h"

#include <stdexcept>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

// A missing or null list counts as empty, but another type, such as a string, throws and so
// rejects the whole line. An element that is not an object is not skipped: it becomes a sect with
// empty fields.
std::vector<SectSelectionManager::SectData> ReadList(const QJsonObject &categories,
                                                     const char *name)
{
    const QJsonValue value = categories.value(QLatin1String(name));
    if (!value.isUndefined() && !value.isNull() && !value.isArray()) {
        throw std::runtime_error(std::string("\"") + name + "\" is not a list");
    }
    std::vector<SectSelectionManager::SectData> sects;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject sect = element.toObject();
        sects.push_back({sect.value(QStringLiteral("name")).toString(),
                         sect.value(QStringLiteral("intro")).toString(),
                         sect.value(QStringLiteral("skill")).toString()});
    }
    return sects;
}

void CloseDialog()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(QString::fromUtf8(SectSelectionManager::DIALOG_KEY));
    }
}

} // namespace

// Needs a `data` object, while the three lists within it are optional. The caller must be ready
// for exceptions from here and from ReadList.
SectSelectionManager::SectResponse SectSelectionManager::ReadResponse(const QString &jsonData)
{
    const QJsonObject root = PanelParts::ParseObject(jsonData);
    const QJsonValue data = root.value(QStringLiteral("data"));
    if (!data.isObject()) {
        throw std::runtime_error("the line has no data object");
    }
    const QJsonObject categories = data.toObject();
    SectResponse response;
    // Kept as read and not checked here; a code that is not a JSON string reads as empty.
    response.code = root.value(QStringLiteral("code")).toString();
    response.data.neutral = ReadList(categories, "neutral");
    response.data.good = ReadList(categories, "good");
    response.data.evil = ReadList(categories, "evil");
    return response;
}

QString SectSelectionManager::DetailText(const SectData &sect)
{
    // Works on a copy, as `sect` is const. The marks become line breaks before the conversion, so
    // "a$br#b" reaches the converter as two lines. The intro gets no such treatment.
    QString skill = sect.skill;
    skill.replace(QStringLiteral("$br#"), QStringLiteral("\n"));
    return QStringLiteral("门派：") + AnsiToRichTextConverter::Convert(sect.name)
           + QStringLiteral("\n\n简介：") + AnsiToRichTextConverter::Convert(sect.intro)
           + QStringLiteral("\n\n技能：\n") + AnsiToRichTextConverter::Convert(skill);
}

void SectSelectionManager::Awake()
{
    // The pool is filled before any list arrives, so lists of up to `poolSize` sects need no new
    // buttons.
    for (int i = 0; i < poolSize; ++i) {
        CreatePooledButton();
    }
    const struct
    {
        Platform::Toggle *toggle;
        const char *label;
    } toggles[] = {{neutralToggle.Get(), NEUTRAL_LABEL},
                   {goodToggle.Get(), GOOD_LABEL},
                   {evilToggle.Get(), EVIL_LABEL}};
    for (const auto &[toggle, label] : toggles) {
        if (!toggle) {
            continue;
        }
        if (Platform::RichTextLabel *text = PanelParts::LabelOf(toggle->gameObject())) {
            text->SetText(QString::fromUtf8(label));
        }
        ScreenObject *parent = toggle->gameObject()->Parent();
        if (!parent) {
            continue;
        }
        auto *group = parent->GetComponent<Platform::ToggleGroup>();
        // The first toggle creates the group on the parent and its siblings then find it there.
        // Toggles under different parents would end up in separate groups and no longer exclude
        // each other.
        if (!group) {
            group = parent->AddComponent<Platform::ToggleGroup>();
        }
        toggle->SetGroup(group);
    }
    // Switched on only after the loop, when the toggles have joined their group. Before
    // ConnectToggles has run this shows no list.
    if (Platform::Toggle *good = goodToggle.Get()) {
        good->SetIsOn(true);
    }
}

// The listeners capture `this`, so they must be gone before the panel is. A toggle destroyed
// earlier gives a null reference and needs nothing.
void SectSelectionManager::OnDestroy()
{
    for (const auto &[ref, handle] : _toggleListeners) {
        if (Platform::Toggle *toggle = ref.Get()) {
            toggle->onValueChanged.RemoveListener(handle);
        }
    }
    _toggleListeners.clear();
}

void SectSelectionManager::Update()
{
    (void)log.Update(*this);
}

void SectSelectionManager::AddInfoText(const QString &text)
{
    log.Add(text);
}

// On failure the pool is left as it was, which is how ShowSectCategory notices that no button
// could be made. Only buttons that entered the pool are counted in `_created`.
void SectSelectionManager::CreatePooledButton()
{
    LogUtils::Log(QStringLiteral("Creating new button for pool"));
    ScreenObject *object = Platform::Templates::Instantiate(buttonPrefab, buttonContainer.Get());
    auto *button = object ? object->GetComponentInChildren<Platform::Button>() : nullptr;
    if (!button) {
        LogUtils::LogError(QStringLiteral("The sect button template has no button: ")
                           + buttonPrefab);
        return;
    }
    ++_created;
    object->SetActive(false);
    object->SetName(QStringLiteral("IdleSect"));
    pooledButtons.push_back(button->RefAs<Platform::Button>());
}

void SectSelectionManager::ParseAndInitialize(const QString &jsonData)
{
    LogUtils::Log(QStringLiteral("Parsing sect data"));
    try {
        // The assignment happens only once the whole line has been read, so a line that throws
        // leaves the earlier data and the buttons on screen untouched.
        sectData = ReadResponse(jsonData);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing sect data: ")
                           + QString::fromUtf8(ex.what()));
        return;
    }
    ConnectToggles();
    // The list shown and the toggle that is on stay together, whichever was chosen before.
    if (Platform::Toggle *good = goodToggle.Get()) {
        // Set without notifying, because the toggle's listener would otherwise show the same list
        // that is shown below.
        good->SetIsOnWithoutNotify(true);
    }
    ShowSectCategory(sectData->data.good);
}

void SectSelectionManager::ConnectToggles()
{
    // A later sect line finds the listeners in place and adds no second set, so one tap shows a
    // list once.
    if (!_toggleListeners.empty()) {
        return; // they read the lists at the time of the tap
    }
    using List = std::vector<SectData> SectCategories::*;
    const std::pair<Platform::Toggle *, List> toggles[] = {
        {neutralToggle.Get(), &SectCategories::neutral},
        {goodToggle.Get(), &SectCategories::good},
        {evilToggle.Get(), &SectCategories::evil},
    };
    for (const auto &[toggle, list] : toggles) {
        if (!toggle) {
            continue;
        }
        const int handle = toggle->onValueChanged.AddListener([this, list](bool on) {
            // A switch changes two toggles, one going off and one going on; only the latter may
            // show its list.
            if (on && sectData) {
                ShowSectCategory(sectData->data.*list);
            }
        });
        _toggleListeners.emplace_back(toggle->RefAs<Platform::Toggle>(), handle);
    }
}

void SectSelectionManager::ShowSectCategory(const std::vector<SectData> &sects)
{
    LogUtils::LogFormat(QStringLiteral("Showing sect category with {0} sects"), int(sects.size()));
    // Shown buttons return to the pool without their click handlers, or a reused one would also
    // open its former sect. References to destroyed buttons are dropped.
    for (const auto &ref : activeButtons) {
        if (Platform::Button *button = ref.Get()) {
            button->onClick.RemoveAllListeners();
            button->gameObject()->SetActive(false);
            button->gameObject()->SetName(QStringLiteral("IdleSect"));
            pooledButtons.push_back(ref);
        }
    }
    activeButtons.clear();
    for (const SectData &sect : sects) {
        Platform::Button *button = nullptr;
        // Takes the oldest pooled button, skipping references whose button is gone, and makes a
        // new one once the pool is empty. With 20 pooled buttons and 23 sects, three are made
        // here.
        while (!button) {
            if (pooledButtons.empty()) {
                CreatePooledButton();
                if (pooledButtons.empty()) {
                    return; // no template to make one from
                }
            }
            button = pooledButtons.front().Get();
            pooledButtons.pop_front();
        }
        ScreenObject *object = button->gameObject();
        object->SetActive(true);
        // Pooled buttons come back in any sibling position, so each is moved to the end to make
        // the layout follow the order of the list.
        object->SetAsLastSibling();
        PanelParts::NameByPlace(object, "Sect", int(activeButtons.size()));
        if (Platform::RichTextLabel *label = PanelParts::LabelOf(object)) {
            label->SetText(sect.name);
        }
        // The sect is captured by value, so the handler stays valid when a later line replaces
        // `sectData`.
        button->onClick.AddListener([this, sect] { ShowSectDetailDialog(sect); });
        activeButtons.push_back(button->RefAs<Platform::Button>());
    }
}

void SectSelectionManager::ShowSectDetailDialog(const SectData &sect)
{
    const QString key = QString::fromUtf8(DIALOG_KEY);
    // An open quick dialog is filled anew instead of being opened again. Otherwise MainPlay opens
    // it, and if that gives nothing, the controller check below ends the call.
    ScreenObject *dialog = nullptr;
    if (PopupManger *popups = PopupManger::Instance(); popups && popups->IsPopupOpen(key)) {
        dialog = popups->GetPopupByKey(key);
    } else {
        LogUtils::LogError(QStringLiteral("Cannot find dialog with key: ") + key);
        if (MainPlay *play = MainPlay::Instance()) {
            dialog = play->OpenPopupInCoverPlan(key);
        }
    }
    auto *controller = dialog ? dialog->GetComponentInChildren<DialogPrefabController>(
                           Platform::IncludeInactive::Yes)
                              : nullptr;
    if (!controller) {
        LogUtils::LogError(QStringLiteral("The quick dialog has no DialogPrefabController"));
        return;
    }
    const auto close = [](const QString &) { CloseDialog(); };
    // Both answers close the dialog, but only the first carries a command: a sect named X gives
    // "join_family X". The name goes in unconverted.
    controller->SetContent(
        DetailText(sect),
        {{QStringLiteral("加入"), QLatin1String(JOIN_COMMAND) + sect.name, close},
         {QStringLiteral("我再想想"), QString(), close}},
        false,
        QString());
}

void SectSelectionManager::Describe(QJsonObject &out) const
{
    // Counts the buttons on show, not the sects received; the two differ when the template could
    // not be made.
    out.insert(QStringLiteral("sects"), int(activeButtons.size()));
    out.insert(QStringLiteral("buttonsCreated"), _created);
}
