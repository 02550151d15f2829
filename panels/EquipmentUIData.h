#pragma once

#include <vector>

#include <QString>

// The equipment screen as the server sends it under "equip_ui". Field names are matched
// without regard to letter case; a field that is missing or of another type stays empty.
struct ActionData
{
    QString text; // label, with colour escapes
    QString cmd;
};

struct EquipButtonData
{
    QString unique_id; // carried, not used
    QString text;
    QString cmd;
};

struct GroupData
{
    QString text;
    QString cmd;
};

struct EquipmentData
{
    QString title;
    QString info;
    std::vector<ActionData> contronl_equip_actions; // the wire spells it so
    std::vector<EquipButtonData> choose_equip_buttons;
    std::vector<GroupData> equip_group;
    QString is_title; // the command of the group shown
};

struct EquipmentUIData
{
    QString code;
    EquipmentData data;

    // The whole line; throws std::runtime_error with the reason when it is not a JSON object.
    [[nodiscard]] static EquipmentUIData Parse(const QString &jsonData);
};
