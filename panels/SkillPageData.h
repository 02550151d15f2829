#pragma once

#include <vector>

#include <QJsonObject>
#include <QString>

// One skill page as the server describes it. A field missing on the wire keeps its empty
// default; every text may carry colour escapes.
struct SkillButtonData
{
    QString name;
    QString cmd;
};

struct SkillData
{
    QString text;
    QString level_point;
    QString progress;
    QString desc;
    std::vector<SkillButtonData> button;
};

struct SkillPageContent
{
    QString title;
    std::vector<SkillData> context;
};

struct ToggleData
{
    QString text;
    QString cmd;
};

struct SkillPageData
{
    std::vector<ToggleData> toggle;
    QString title;  // carried on the wire, not shown
    QString is_cmd; // the navigation toggle of the page shown
    QString close;  // the page button's command, empty when the page has none
    SkillPageContent data;

    // Reads the envelope's "data" object; anything of the wrong type counts as absent.
    [[nodiscard]] static SkillPageData FromJson(const QJsonObject &object);
};
