/*
 * Runs the character creation form: Start wires the widgets and sets starting choices, and a press
 * of create validates the form, builds one text line from it and sends it over the game socket.
 * Gender and personality live in fields that toggle listeners update, while mode, talent, style
 * and attributes are read from the widgets when needed. Novice mode offers a style and fixes the
 * talent; veteran mode offers talents and attributes and fixes the style. With the socket closed,
 * the send task first connects and logs in, then sends the line after a pause.
 */
#include "account/CreateCharacterUI.h"

#include "account/AccountApi.h"
#include "account/BackToLogin.h"
#include "account/GameLoginLine.h"
#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include <cmath>

namespace {

// This text and the next mean that no choice was made: GetCurrentTalent and GetCurrentStyle return
// them when no toggle is on, and ValidateCharacterData compares against the same constants to
// refuse the form.
const QString kNoTalent = QStringLiteral("未选择天赋");
const QString kNoStyle = QStringLiteral("未选择流派");
// This value and the next fill the field that the current mode does not offer, so the character
// line has the same fields in both modes.
const QString kNoviceTalent = QStringLiteral("好运");
const QString kVeteranStyle = QStringLiteral("自主流");
const QString kOrigin = QStringLiteral("扬州人氏");

// "F0": the nearest whole number, halves away from zero.
QString F0(double value)
{
    // Attribute captions and the sent line both round through here, so the player sees the number
    // that goes out: 25.5 gives "26" in both.
    return QString::number(std::llround(value));
}

double ValueOf(const Platform::WeakRef<Platform::Slider> &slider)
{
    return slider ? slider->value() : 0;
}

void DestroyChildren(Platform::ScreenObject *parent)
{
    if (!parent) {
        return;
    }
    for (const auto &child : parent->Children()) {
        Platform::Engine::Current().Destroy(child.get());
    }
}

// One choice of a group from its template: named, captioned, off, and in `group`; nullptr when
// the template holds no toggle.
Platform::Toggle *AddChoiceToggle(const QString &prefab,
                                  Platform::ScreenObject *content,
                                  const QString &name,
                                  const QString &caption,
                                  Platform::ToggleGroup *group)
{
    Platform::ScreenObject *object = Platform::Templates::Instantiate(prefab, content);
    auto *toggle
        = object ? object->GetComponentInChildren<Platform::Toggle>(Platform::IncludeInactive::Yes)
                 : nullptr;
    if (!toggle) {
        return nullptr;
    }
    object->SetName(name);
    if (auto *text
        = object->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes)) {
        text->SetText(caption);
    }
    // Turned off silently before it joins the group, so a template that starts out on neither
    // raises an event nor brings a second lit toggle into the group.
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetGroup(group);
    return toggle;
}

} // namespace

const std::vector<CreateCharacterUI::Talent> &CreateCharacterUI::Talents()
{
    // Built once and shared. The label is what the player sees and what the character line
    // carries; the id serves here for the toggle object's name and the log.
    static const std::vector<Talent> talents{
        {"速行", "agile"},       {"阴身", "ghost"},        {"好战之气", "hatred"},
        {"好运", "lucky"},       {"六道轮回", "lun"},      {"天生真气", "mystery"},
        {"气盛", "power"},       {"小周天运转", "self"},   {"天生刀客", "tblade"},
        {"自幼通爪", "tclaw"},   {"天生棍手", "tclub"},    {"自幼通拳", "tcuff"},
        {"自幼通指", "tfinger"}, {"天生锤手", "thammer"},  {"手臂灵活", "thand"},
        {"鬼话连篇", "trick"},   {"天生杖师", "tstaff"},   {"自幼通掌", "tstrike"},
        {"天生剑客", "tsword"},  {"拳脚灵活", "tunarmed"}, {"自幼好鞭", "twhip"},
        {"魅惑", "youth"},
    };
    return talents;
}

const std::vector<QString> &CreateCharacterUI::NoviceStyles()
{
    static const std::vector<QString> styles{QStringLiteral("沧海九剑流"),
                                             QStringLiteral("极道降龙流")};
    return styles;
}

QString CreateCharacterUI::LabelOf(const Platform::Toggle *toggle)
{
    if (!toggle) {
        return QString();
    }
    const auto *label = toggle->gameObject()->GetComponentInChildren<Platform::RichTextLabel>(
        Platform::IncludeInactive::Yes);
    // Plain text is taken because the result also becomes a field of the character line; a toggle
    // without a label gives an empty string.
    return label ? label->plainText() : QString();
}

Platform::Toggle *CreateCharacterUI::FirstOn(const Platform::ToggleGroup *group)
{
    if (!group) {
        return nullptr;
    }
    for (Platform::Toggle *toggle : group->Toggles()) {
        // A toggle whose object is marked for destruction is passed over, so it does not count as
        // the choice even while it is still on.
        if (toggle->isOn() && !toggle->gameObject()->IsPendingDestroy()) {
            return toggle;
        }
    }
    return nullptr;
}

void CreateCharacterUI::Start()
{
    // Each step checks its own widgets, and logs and returns when some are missing, so one
    // incomplete section does not stop the others or the buttons from being wired.
    SetUpExperienceMode();
    SetUpGender();
    SetUpName();
    SetUpPersonality();
    SetUpTalents();
    SetUpStyles();
    SetUpAttributes();
    if (Platform::Button *button = createCharacterButton.Get()) {
        // Weak, so a press that arrives after this component is gone does nothing. The back button
        // needs no such reference, as BackToLogin::Go is static.
        Platform::WeakRef<CreateCharacterUI> self = RefAs<CreateCharacterUI>();
        button->onClick.AddListener([self] {
            if (CreateCharacterUI *ui = self.Get()) {
                ui->OnCreateCharacter();
            }
        });
    } else {
        LogUtils::LogError(QStringLiteral("Create character button not properly set up!"));
    }
    if (Platform::Button *back = backButton.Get()) {
        back->onClick.AddListener([] { BackToLogin::Go(); });
    }
}

void CreateCharacterUI::OnDestroy()
{
    if (Platform::Button *button = createCharacterButton.Get()) {
        button->onClick.RemoveAllListeners();
    }
    if (Platform::Button *back = backButton.Get()) {
        back->onClick.RemoveAllListeners();
    }
}

void CreateCharacterUI::ApplyExperienceMode(bool veteran)
{
    // Visibility is the only thing changed here; the attribute sliders are still validated and
    // sent in novice mode, while their container is hidden.
    if (Platform::ScreenObject *o = noviceContainer.Get()) {
        o->SetActive(!veteran);
    }
    if (Platform::ScreenObject *o = talentContainer.Get()) {
        o->SetActive(veteran);
    }
    if (Platform::ScreenObject *o = attributeContainer.Get()) {
        o->SetActive(veteran);
    }
}

void CreateCharacterUI::SetUpExperienceMode()
{
    if (!experienceModeGroup || !noviceToggle || !veteranToggle) {
        LogUtils::LogError(QStringLiteral("Experience mode toggles not properly set up!"));
        return;
    }
    noviceToggle->SetGroup(experienceModeGroup.Get());
    veteranToggle->SetGroup(experienceModeGroup.Get());
    // Set before the listeners below exist, so neither call reaches ApplyExperienceMode; the
    // direct call at the end brings the containers in line with the starting mode.
    noviceToggle->SetIsOn(true);
    veteranToggle->SetIsOn(false);
    Platform::WeakRef<CreateCharacterUI> self = RefAs<CreateCharacterUI>();
    noviceToggle->onValueChanged.AddListener([self](bool on) {
        // Only the toggle that turns on acts: when the player picks veteran, the novice toggle's
        // off event is ignored and the veteran one applies true.
        if (CreateCharacterUI *ui = self.Get(); ui && on) {
            ui->ApplyExperienceMode(false);
        }
    });
    veteranToggle->onValueChanged.AddListener([self](bool on) {
        if (CreateCharacterUI *ui = self.Get(); ui && on) {
            ui->ApplyExperienceMode(true);
        }
    });
    ApplyExperienceMode(false);
}

void CreateCharacterUI::SetUpGender()
{
    if (!genderGroup || !maleToggle || !femaleToggle) {
        LogUtils::LogError(QStringLiteral("Gender selection not properly set up!"));
        return;
    }
    maleToggle->SetGroup(genderGroup.Get());
    femaleToggle->SetGroup(genderGroup.Get());
    maleToggle->SetIsOn(true);
    femaleToggle->SetIsOn(false);
    // Assigned by hand, because the listeners that keep this field current are attached only
    // afterwards.
    currentGender = QStringLiteral("男");
    Platform::WeakRef<CreateCharacterUI> self = RefAs<CreateCharacterUI>();
    maleToggle->onValueChanged.AddListener([self](bool on) {
        if (CreateCharacterUI *ui = self.Get(); ui && on) {
            ui->currentGender = QStringLiteral("男");
        }
    });
    femaleToggle->onValueChanged.AddListener([self](bool on) {
        if (CreateCharacterUI *ui = self.Get(); ui && on) {
            ui->currentGender = QStringLiteral("女");
        }
    });
}

void CreateCharacterUI::SetUpName()
{
    if (!characterNameInput) {
        LogUtils::LogError(QStringLiteral("Character name input not properly set up!"));
        return;
    }
    characterNameInput->SetCharacterLimit(NAME_LIMIT);
}

void CreateCharacterUI::SetUpPersonality()
{
    Platform::ToggleGroup *group = personalityGroup.Get();
    if (!group) {
        LogUtils::LogError(QStringLiteral("Personality group not properly set up!"));
        return;
    }
    std::vector<Platform::Toggle *> toggles;
    group->gameObject()->GetComponentsInChildren<Platform::Toggle>(toggles,
                                                                   Platform::IncludeInactive::Yes);
    if (toggles.empty()) {
        LogUtils::LogError(QStringLiteral("Personality group not properly set up!"));
        return;
    }
    Platform::WeakRef<CreateCharacterUI> self = RefAs<CreateCharacterUI>();
    Platform::Toggle *initial = nullptr;
    for (Platform::Toggle *toggle : toggles) {
        toggle->SetGroup(group);
        const QString label = LabelOf(toggle);
        toggle->onValueChanged.AddListener([self, label](bool on) {
            if (CreateCharacterUI *ui = self.Get(); ui && on) {
                ui->currentPersonality = label;
            }
        });
        // The first toggle found already on becomes the starting choice; if none is, the front one
        // is switched on after the loop.
        if (!initial && toggle->isOn()) {
            initial = toggle;
        }
    }
    if (!initial) {
        initial = toggles.front();
        initial->SetIsOn(true);
    }
    // Set directly because a toggle that was already on raises no event here, so its listener has
    // not run.
    currentPersonality = LabelOf(initial);
}

void CreateCharacterUI::SetUpTalents()
{
    Platform::ScreenObject *content = talentContent.Get();
    if (!content || !talentToggleGroup || !Platform::Templates::Has(talentTogglePrefab)) {
        LogUtils::LogError(QStringLiteral("Talent toggles not properly set up!"));
        return;
    }
    DestroyChildren(content);
    Platform::WeakRef<CreateCharacterUI> self = RefAs<CreateCharacterUI>();
    Platform::Toggle *first = nullptr;
    for (const Talent &talent : Talents()) {
        const QString label = QString::fromUtf8(talent.label);
        // The first entry, for example, becomes an object named Talent_agile with the caption 速行.
        // An entry that yields no toggle is skipped.
        Platform::Toggle *toggle
            = AddChoiceToggle(talentTogglePrefab,
                              content,
                              QStringLiteral("Talent_") + QString::fromLatin1(talent.id),
                              label,
                              talentToggleGroup.Get());
        if (!toggle) {
            continue;
        }
        toggle->onValueChanged.AddListener(
            [self, label, id = QString::fromLatin1(talent.id)](bool on) {
                if (CreateCharacterUI *ui = self.Get(); ui && on) {
                    ui->currentTalent = label;
                    LogUtils::Log(QStringLiteral("Talent selected: ") + id);
                }
            });
        if (!first) {
            first = toggle;
        }
    }
    // Preselects the first talent that was actually built, unless one is already recorded.
    // GetCurrentTalent reads the toggle group, not this field, so the toggle itself must be on.
    if (currentTalent.isEmpty() && first) {
        first->SetIsOn(true);
        currentTalent = LabelOf(first);
    }
}

void CreateCharacterUI::SetUpStyles()
{
    Platform::ScreenObject *content = noviceContent.Get();
    if (!content || !noviceStyleGroup || !Platform::Templates::Has(noviceTogglePrefab)) {
        LogUtils::LogError(QStringLiteral("Novice style toggles not properly set up!"));
        return;
    }
    DestroyChildren(content);
    Platform::Toggle *first = nullptr;
    int index = 0;
    for (const QString &style : NoviceStyles()) {
        Platform::Toggle *toggle
            = AddChoiceToggle(noviceTogglePrefab,
                              content,
                              QStringLiteral("Style_") + QString::number(index + 1),
                              style,
                              noviceStyleGroup.Get());
        if (!toggle) {
            continue;
        }
        // Advances only for a toggle that was built, so the names run Style_1, Style_2 without a
        // gap.
        ++index;
        if (!first) {
            first = toggle;
        }
    }
    if (first) {
        // The styles get no listeners: GetCurrentStyle looks for the lit toggle in the group when
        // asked.
        first->SetIsOn(true);
    }
}

void CreateCharacterUI::SetUpAttributes()
{
    const std::pair<Platform::WeakRef<Platform::Slider>, Platform::WeakRef<Platform::RichTextLabel>>
        pairs[] = {{strengthSlider, strengthText},
                   {intelligenceSlider, intelligenceText},
                   {constitutionSlider, constitutionText},
                   {agilitySlider, agilityText}};
    // All pairs are checked before any is touched, so one missing part leaves every slider as it
    // was.
    for (const auto &[slider, text] : pairs) {
        if (!slider || !text) {
            LogUtils::LogError(QStringLiteral("Attribute components not properly set up!"));
            return;
        }
    }
    for (const auto &[slider, text] : pairs) {
        slider->SetValue(START_ATTRIBUTE);
        text->SetText(F0(slider->value()));
        Platform::WeakRef<Platform::RichTextLabel> label = text;
        slider->onValueChanged.AddListener([label](double value) {
            if (Platform::RichTextLabel *l = label.Get()) {
                l->SetText(F0(value));
            }
        });
    }
}

bool CreateCharacterUI::IsChineseChar(QChar c)
{
    // The bounds are the basic block of CJK ideographs. Latin letters, digits and punctuation fall
    // outside, and so do rarer ideographs stored as surrogate pairs, whose halves start at 0xD800.
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}

bool CreateCharacterUI::ValidateChineseName(const QString &name)
{
    // size() counts UTF-16 units, and each character that passes the loop below takes one unit, so
    // this means two to four characters: 李白 passes, 李 fails here, and 李A fails in the loop.
    if (name.size() < 2 || name.size() > 4) {
        return false;
    }
    for (QChar c : name) {
        if (!IsChineseChar(c)) {
            return false;
        }
    }
    return true;
}

bool CreateCharacterUI::ValidateAttributes() const
{
    for (const auto *slider :
         {&strengthSlider, &intelligenceSlider, &constitutionSlider, &agilitySlider}) {
        if (!*slider) {
            return false;
        }
        const double value = (*slider)->value();
        if (value < MIN_ATTRIBUTE || value > MAX_ATTRIBUTE) {
            return false;
        }
    }
    return true;
}

bool CreateCharacterUI::IsVeteranMode() const
{
    return veteranToggle && veteranToggle->isOn();
}

QString CreateCharacterUI::GetCurrentTalent() const
{
    // Outside veteran mode the talent toggles are ignored, even if one is lit.
    if (!IsVeteranMode() || !talentToggleGroup) {
        return kNoviceTalent;
    }
    Platform::Toggle *on = FirstOn(talentToggleGroup.Get());
    return on ? LabelOf(on) : kNoTalent;
}

QString CreateCharacterUI::GetCurrentStyle() const
{
    if (IsVeteranMode()) {
        return kVeteranStyle;
    }
    Platform::Toggle *on = FirstOn(noviceStyleGroup.Get());
    return on ? LabelOf(on) : kNoStyle;
}

double CreateCharacterUI::GetStrength() const
{
    return ValueOf(strengthSlider);
}

double CreateCharacterUI::GetIntelligence() const
{
    return ValueOf(intelligenceSlider);
}

double CreateCharacterUI::GetConstitution() const
{
    return ValueOf(constitutionSlider);
}

double CreateCharacterUI::GetAgility() const
{
    return ValueOf(agilitySlider);
}

bool CreateCharacterUI::ValidateCharacterData()
{
    const QString name = characterNameInput ? characterNameInput->text() : QString();
    QString problem;
    // The chain stops at the first problem, so one toast names one thing to correct. The choice
    // that belongs to the current mode is looked at only once the shared fields pass.
    if (name.isEmpty()) {
        problem = QStringLiteral("角色名为空");
    } else if (!ValidateChineseName(name)) {
        problem = QStringLiteral("角色名必须为2-4个中文字符");
    } else if (currentGender.isEmpty()) {
        problem = QStringLiteral("性别未选择");
    } else if (currentPersonality.isEmpty()) {
        problem = QStringLiteral("性格未选择");
    } else if (!ValidateAttributes()) {
        problem = QStringLiteral("属性值无效");
    } else if (IsVeteranMode()) {
        const QString talent = GetCurrentTalent();
        if (talent.isEmpty() || talent == kNoTalent) {
            problem = QStringLiteral("天赋未选择");
        }
    } else {
        const QString style = GetCurrentStyle();
        if (style.isEmpty() || style == kNoStyle) {
            problem = QStringLiteral("萌新流派未选择");
        }
    }
    if (problem.isEmpty()) {
        return true;
    }
    AccountApi::ShowToastAtBottom(problem);
    LogUtils::LogError(QStringLiteral("Character data validation failed!"));
    return false;
}

QString CreateCharacterUI::GenerateCharacterData() const
{
    const QChar sep(GameLoginLine::SEPARATOR);
    // The attributes travel as one field joined by commas: slider values 20, 25.5, 30 and 18 give
    // "20,26,30,18".
    const QString attributes = LogUtils::Format(
        QStringLiteral("{0},{1},{2},{3}"),
        {F0(GetStrength()), F0(GetIntelligence()), F0(GetConstitution()), F0(GetAgility())});
    // The field order is gender, name, origin, talent, attributes, personality, style. Nothing is
    // checked here, so ValidateCharacterData has to pass first; an unmade choice would otherwise
    // go out as kNoTalent or kNoStyle.
    const QString line = GetCurrentGender() + sep
                         + (characterNameInput ? characterNameInput->text() : QString()) + sep
                         + kOrigin + sep + GetCurrentTalent() + sep + attributes + sep
                         + GetCurrentPersonality() + sep + GetCurrentStyle();
    LogUtils::Log(QStringLiteral("Generated character data: ") + line);
    return line;
}

void CreateCharacterUI::OnCreateCharacter()
{
    if (!ValidateCharacterData()) {
        return;
    }
    _sendTask = StartTask(SendCreateCharacterRequest());
}

Platform::FrameTask CreateCharacterUI::SendCreateCharacterRequest()
{
    Manager::SocketManager *socket = Manager::SocketManager::Instance();
    if (!socket) {
        AccountApi::ShowToastAtBottom(QStringLiteral("连接服务器失败，请重试"));
        co_return;
    }
    // A connection found open gets the character line alone; the login line is sent only when this
    // task had to connect itself.
    if (socket->IsConnected()) {
        socket->Send(GenerateCharacterData());
        co_return;
    }
    LogUtils::Log(QStringLiteral("Socket not connected, attempting to connect and login first..."));
    const QString host = Platform::PreferenceStore::GetString(QStringLiteral("SelectedServerIP"),
                                                              QStringLiteral("127.0.0.1"));
    const int port = Platform::PreferenceStore::GetInt(QStringLiteral("SelectedServerPort"), 8888);
    LogUtils::LogFormat(QStringLiteral("Connecting to server: {0}:{1}"), host, port);
    bool connected = false;
    // The callback writes to a local of this coroutine, which survives the suspension, so the
    // captured reference stays valid as long as the task itself exists.
    co_await socket->ConnectToServerCoroutine(host, port, [&connected](bool ok) {
        connected = ok;
    });
    if (!connected) {
        AccountApi::ShowToastAtBottom(QStringLiteral("连接服务器失败，请重试"));
        co_return;
    }
    SendLoginMessage();
    // The fixed pause keeps the two sends apart, with the login line ahead of the character line.
    co_await Platform::WaitSeconds{LOGIN_TO_DATA_SECONDS};
    // Fetched again because the manager may have gone during the pause, and the pointer taken at
    // the top would then dangle.
    if (Manager::SocketManager *after = Manager::SocketManager::Instance()) {
        after->Send(GenerateCharacterData());
    }
}

void CreateCharacterUI::SendLoginMessage()
{
    GameLoginLine::Send(GameLoginLine::Path::CharacterCreation);
}

QString CreateCharacterUI::GetClientIP()
{
    return GameLoginLine::GetClientIP();
}
