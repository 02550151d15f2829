#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <deque>
#include <map>
#include <vector>

#include <QPointF>
#include <QString>

namespace Platform {
class ScreenObject;
class ScrollRect;
} // namespace Platform

class NPCListItem;

// The people, creatures and objects present in the room, as a virtualised scrolling list: at
// most `visibleItemCount` rows exist on screen, reused from a pool while the player scrolls.
// It parses no server text; the room handlers clear it, add, remove and update entries.
class NPCManager final : public Platform::Component
{
public:
    // One entry, built by the handlers.
    struct NPCData
    {
        QString id;          // debug lines only
        QString name;        // rich text, already colour-converted
        QString description; // not shown
        QString other_info;  // for people the sex: "女性" picks the female icon
        QString type;        // "player", "npc", or another kind (objects: no icon)
        QString cmd;         // sent on a tap; the entry's identity for removal and health
        int index = 0;       // entries of the same message accepted before this one
    };

    static constexpr const char *SHOW_PLAYER_KEY = "Show_Player_Toggle";
    // Entries kept between two clears; more are dropped with one warning. An entry costs only
    // its data (rows exist for the shown ones alone), so a crowded room is listed in full.
    static constexpr int MAX_ENTRIES = 2000;

    // The live list or nullptr.
    [[nodiscard]] static NPCManager *Instance() { return instance; }

    // Scene settings.
    QString npcItemPrefab; // template of one row
    Platform::WeakRef<Platform::ScreenObject> contentContainer;
    Platform::WeakRef<Platform::ScrollRect> scrollRect;

    std::vector<NPCData> npcDataList;                           // every entry, in arrival order
    std::deque<Platform::WeakRef<NPCListItem>> npcItemPool;     // hidden rows ready for reuse
    std::vector<Platform::WeakRef<NPCListItem>> activeNpcItems; // rows shown now
    int visibleItemCount = 20;
    int totalItemCount = 0;
    float itemHeight = 0; // the row template's height, measured at creation
    int currentStartIndex = 0;
    float topMargin = 20;
    float itemSpacing = 10;

    void ClearAllNPCItems();
    void AddNPC(const NPCData &data);
    // Appends entries as AddNPC does, showing the rows again once for all of them. Taken by
    // value: a room's thousand entries are moved in, not copied.
    void AddNPCs(std::vector<NPCData> list);
    // Removes the first entry with exactly that command.
    void RemoveNPCByCmd(const QString &cmd);
    // Gives the shown row of that command the health data ("first:second:max"). The data is
    // kept for the command until it leaves the list (removal, room change), so its bar comes
    // back whenever its row is shown again: after an arrival re-lays the rows, or a scroll.
    void UpdateNPCByCmd(const QString &cmd, const QString &data);
    // The last health data of a command still listed, or an empty string.
    [[nodiscard]] QString HealthOf(const QString &cmd) const;
    // Replaces every entry and scrolls to the top.
    void InitializeNPCList(const std::vector<NPCData> &list);

    // Content height for `count` entries: top margin, rows and the gaps between them.
    [[nodiscard]] double ContentHeightFor(int count) const;
    // Every row object ever made (shown or pooled): never more than the most shown at once.
    [[nodiscard]] int RowObjectCount() const { return _rowsCreated; }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void UpdateVisibleItems(int startIndex);
    void OnScrollValueChanged(QPointF position);
    void UpdateContentHeight();
    void MeasureItemHeight();
    NPCListItem *TakeRow();
    // Appends the entries that are listed (players unless hidden, up to the cap) without showing
    // the rows again; false when none was taken.
    bool Take(std::vector<NPCData> &list);
    [[nodiscard]] int MaxStartIndex() const;

    bool _duplicate = false;
    int _scrollListener = 0;
    std::map<QString, QString> _health; // command to its last health data; listed commands only
    int _rowsCreated = 0;
    bool _reportedFull = false; // since the last clear

    static inline NPCManager *instance = nullptr;
};
