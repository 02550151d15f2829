#pragma once

#include "panels/AutoSkillManager.h"
#include "panels/EquipmentTemplates.h"
#include "panels/InventoryTemplates.h"
#include "panels/SkillChoiceTemplates.h"
#include "panels/SkillTemplates.h"
#include "panels/UniqueIdHolder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "popups/DialogPrefabController.h"
#include "popups/DialogTemplates.h"
#include "widgets/ChatFixture.h"

#include <ostream>

#include <QJsonArray>

// Readable strings in the test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The play screen as the game has it for its panels: the log view, the input bar and the tab
// bar from their real templates, the main, top and cover containers apart, every panel and the
// quick dialog in the real popup registry, the real preference file, and a loopback server.
class PanelsFixture : public ChatFixture
{
public:
    static QString Line(const QJsonObject &object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

protected:
    static QStringList StoredKeys()
    {
        return {QStringLiteral("EquippedSkills"),
                QStringLiteral("招式数据"),
                QStringLiteral("SelectedSkills"),
                QStringLiteral("IsInFight")};
    }

    void SetUp() override
    {
        for (const QString &key : StoredKeys()) {
            Platform::PreferenceStore::DeleteKey(key);
        }
        ChatFixture::SetUp();
        InventoryTemplates::RegisterAll();
        EquipmentTemplates::RegisterAll();
        SkillTemplates::RegisterAll();
        DialogTemplates::RegisterAll();
        PopupManger::Instance()->AddToCatalogue(
            InventoryTemplates::PopupNames() + EquipmentTemplates::PopupNames()
            + SkillTemplates::PopupNames() + DialogTemplates::PopupNames());
    }

    void TearDown() override
    {
        ChatFixture::TearDown();
        for (const QString &key : StoredKeys()) {
            Platform::PreferenceStore::DeleteKey(key);
        }
    }

    void LoadPanels()
    {
        LoadChatHome();
        // As on the real screen: the containers above every place, the top one between the
        // main one and the cover.
        topPlan = Platform::Build::AddRect(playRoot, "TopPlan");
        MainPlay::Instance()->topPlan = topPlan->Ref();
        for (Platform::ScreenObject *plan : {mainPlan, topPlan, cover}) {
            plan->SetAsLastSibling();
        }
        Step();
        received.clear();
        (void)Received(10);
        received.clear();
    }

    // The server sends `line`; frames run until the client has read and applied it.
    void Serve(const QString &line, int frames = 4)
    {
        peer->write(line.toUtf8() + "\r\n");
        peer->flush();
        TestSupport::PumpUntil([] { return false; }, 30);
        for (int i = 0; i < frames; ++i) {
            TestSupport::PumpAndStep(*engine);
        }
    }

    // The command lines the server received since the last call.
    QStringList Sent(int ms = 60)
    {
        QStringList lines = Received(ms);
        received.clear();
        return lines;
    }

    template <class Panel> Panel *Open(const QString &key) const
    {
        Platform::ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(key);
        return popup && PopupManger::Instance()->IsPopupOpen(key)
                   ? popup->GetComponentInChildren<Panel>(Platform::IncludeInactive::Yes)
                   : nullptr;
    }

    // The shown child of `container` whose label reads `label`.
    static Platform::ScreenObject *Labelled(Platform::ScreenObject *container, const QString &label)
    {
        if (!container) {
            return nullptr;
        }
        for (const auto &child : container->Children()) {
            auto *text = child->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes);
            if (child->ActiveSelf() && !child->IsPendingDestroy() && text
                && text->text() == label) {
                return child.get();
            }
        }
        return nullptr;
    }

    // The labels of the shown children of `container`, in order.
    static QStringList Labels(Platform::ScreenObject *container)
    {
        QStringList labels;
        if (!container) {
            return labels;
        }
        for (const auto &child : container->Children()) {
            auto *text = child->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes);
            if (child->ActiveSelf() && !child->IsPendingDestroy() && text) {
                labels << text->plainText();
            }
        }
        return labels;
    }

    // The quick dialog's popup object, or nullptr.
    Platform::ScreenObject *QuickDialogPopup() const
    {
        return PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(PopupKeys::kQuickDialog));
    }

    // The open quick dialog, or nullptr.
    DialogPrefabController *QuickDialog() const
    {
        return Open<DialogPrefabController>(QString::fromUtf8(PopupKeys::kQuickDialog));
    }

    Platform::ScreenObject *topPlan = nullptr;
};
