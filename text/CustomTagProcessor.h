#pragma once

#include <QString>
#include <QStringView>

// The full conversion of log text: command links to underlined links, size markers removed,
// then colours.
class CustomTagProcessor final
{
public:
    [[nodiscard]] static QString PreprocessCustomTags(const QString &text);

    // The command-link step alone: ESC "[u:cmds:" command "]" text ESC "[2;37;0m" becomes
    // "<link="command"><u>text</u></link>[2;37;0m", with the command escaped for the tag. One
    // pass: when `visited` is given, it receives how many characters the scan looked at.
    [[nodiscard]] static QString ConvertCommandLinks(const QString &text,
                                                     qsizetype *visited = nullptr);

    // A command as a link identifier: the characters that would end the tag or be read as
    // markup by the later steps (& " ' < > [ $) become character references.
    [[nodiscard]] static QString EscapeLinkCommand(QStringView command);
    // The command a link identifier stands for: the references EscapeLinkCommand writes are
    // turned back; anything else stays as written.
    [[nodiscard]] static QString UnescapeLinkCommand(QStringView identifier);
};
