#pragma once

#include <memory>
#include <vector>

#include <QString>

// One fighting move as the skill list carries it and as the chosen lists are stored: the
// command that casts it, a path that is carried along, and its label. Two moves are the same
// move when their commands are equal.
struct SkillChoice
{
    QString command;
    QString path; // stored, not used by the client
    QString name; // label, with colour escapes

    using Ptr = std::shared_ptr<SkillChoice>;

    // Every move of a whole skill-list line ("data": groups of moves), in order; null groups
    // and null moves are skipped. Throws std::runtime_error when the line is no JSON object or
    // has no "data" array.
    [[nodiscard]] static std::vector<Ptr> ParseSkillList(const QString &jsonData);
    // A stored list: a JSON array of {"command", "path", "name"}; throws when it is not one.
    [[nodiscard]] static std::vector<Ptr> ParseStored(const QString &json);
    // The stored form of `skills`, in their order.
    [[nodiscard]] static QString ToStored(const std::vector<Ptr> &skills);
};
