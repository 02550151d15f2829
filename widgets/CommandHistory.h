#pragma once

#include <deque>
#include <optional>

#include <QString>

// The commands the player typed, newest last, kept across restarts in a file of the data
// folder (one command a line), with a cursor that walks back and forth as the Up and Down keys
// do: past the newest it gives back what was being typed before the walk began.
class CommandHistory final
{
public:
    static constexpr int MAX_COMMANDS = 100;
    static constexpr const char *FILE_NAME = "CommandHistory.txt";

    // Reads the file (a missing or unreadable one gives an empty history).
    void Load(const QString &relativeFile = QString::fromLatin1(FILE_NAME));
    // Appends a command (line breaks become spaces; blank ones and a repeat of the newest are
    // not kept), drops the oldest beyond MAX_COMMANDS, rewrites the file and ends any walk.
    void Add(const QString &command);

    // One step towards older commands; `draft` is what the input holds when the walk starts.
    // The command to show, or nothing when there is none older.
    [[nodiscard]] std::optional<QString> Older(const QString &draft);
    // One step towards newer commands; past the newest, the draft. Nothing when not walking.
    [[nodiscard]] std::optional<QString> Newer();
    // Forgets the walk (the input was edited or sent).
    void ResetWalk() { _cursor = -1; }

    [[nodiscard]] const std::deque<QString> &Commands() const { return _commands; }

private:
    void Save() const;

    std::deque<QString> _commands;
    QString _file = QString::fromLatin1(FILE_NAME);
    QString _draft;
    int _cursor = -1; // index into _commands while walking, -1 otherwise
};
