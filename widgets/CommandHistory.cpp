/*
 * Keeps a bounded list of one-line commands in step with a text file and walks a cursor through
 * it. Load and Add both pass text through OneLine, so that one line of the file stays one entry.
 * Older and Newer share the cursor and the draft saved when a walk begins.
 */
#include "widgets/CommandHistory.h"

#include "launcher/LogUtils.h"
#include "platform/storage/DataFiles.h"

#include <QStringList>

namespace {

QString OneLine(const QString &command)
{
    QString line = command;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

} // namespace

void CommandHistory::Load(const QString &relativeFile)
{
    _file = relativeFile;
    _commands.clear();
    _cursor = -1;
    const std::optional<QString> text = Platform::DataFiles::ReadAllText(_file);
    if (!text) {
        return;
    }
    for (const QString &line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString command = OneLine(line);
        if (!command.isEmpty()) {
            _commands.push_back(command);
        }
    }
    while (int(_commands.size()) > MAX_COMMANDS) {
        _commands.pop_front();
    }
}

void CommandHistory::Add(const QString &command)
{
    _cursor = -1;
    const QString line = OneLine(command);
    // Only the newest entry is compared, so a command may recur further back. The walk has ended
    // by now even if nothing is added.
    if (line.isEmpty() || (!_commands.empty() && _commands.back() == line)) {
        return;
    }
    _commands.push_back(line);
    while (int(_commands.size()) > MAX_COMMANDS) {
        _commands.pop_front();
    }
    Save();
}

std::optional<QString> CommandHistory::Older(const QString &draft)
{
    if (_commands.empty()) {
        return std::nullopt;
    }
    // A walk starts one past the newest: with 3 commands the cursor is 3, and the decrement below
    // shows entry 2.
    if (_cursor < 0) {
        _draft = draft;
        _cursor = int(_commands.size());
    }
    if (_cursor == 0) {
        return std::nullopt;
    }
    --_cursor;
    return _commands[std::size_t(_cursor)];
}

std::optional<QString> CommandHistory::Newer()
{
    if (_cursor < 0) {
        return std::nullopt;
    }
    ++_cursor;
    // Stepping past the newest ends the walk, so a further call returns nothing until Older starts
    // another.
    if (_cursor >= int(_commands.size())) {
        _cursor = -1;
        return _draft;
    }
    return _commands[std::size_t(_cursor)];
}

void CommandHistory::Save() const
{
    QStringList lines;
    for (const QString &command : _commands) {
        lines << command;
    }
    if (!Platform::DataFiles::WriteAllText(_file, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))) {
        LogUtils::LogWarning(QStringLiteral("[CommandHistory] could not write ") + _file);
    }
}
