/*
 * Turns the server's command links in a label into rich-text links once, at Start, and logs the
 * command behind a tapped one. Start fills the command list in text order, and OnPointerClick uses
 * a link's position in the label as the index into that list, so the two orders must match.
 */
#include "logview/NewMultipleLinkButton.h"

#include "launcher/LogUtils.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RichTextLabel.h"
#include "text/AnsiToRichTextConverter.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &ServerLinkRegex()
{
    // The cmds: part is required but not captured, so a link marked u:cmds:look yields the command
    // look.
    static const QRegularExpression regex(
        QStringLiteral("\\x1B\\[u:cmds:(.*?)\\](.*?)\\x1B\\[2;37;0m"));
    return regex;
}

const QRegularExpression &SizeMarkerRegex()
{
    static const QRegularExpression regex(QStringLiteral("\\[s:\\d+\\]"));
    return regex;
}

} // namespace

void NewMultipleLinkButton::Awake()
{
    if (auto *label = gameObject()->GetComponent<Platform::RichTextLabel>()) {
        textItem = label->RefAs<Platform::RichTextLabel>();
    }
}

void NewMultipleLinkButton::Start()
{
    Platform::RichTextLabel *label = textItem.Get();
    if (!label) {
        return;
    }
    formattedMessage = label->text();
    commands.clear();
    clickableTexts.clear();
    QRegularExpressionMatchIterator it = ServerLinkRegex().globalMatch(formattedMessage);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Both lists grow from the same match, so index k means the same link in each.
        commands.append(match.captured(1));
        clickableTexts.append(match.captured(2));
    }
    // The replacement works on a copy, so formattedMessage keeps the raw text.
    QString text = formattedMessage;
    text.replace(ServerLinkRegex(), QStringLiteral("<link=\"\\1\"><u>\\2</u></link>"));
    text.remove(SizeMarkerRegex());
    label->SetText(AnsiToRichTextConverter::Convert(text));
}

void NewMultipleLinkButton::OnPointerClick(Platform::PointerEventData &eventData)
{
    Platform::RichTextLabel *label = textItem.Get();
    if (!label) {
        return;
    }
    const std::optional<QString> link = label->LinkAtScreenPoint(eventData.position);
    if (!link) {
        return;
    }
    // Links are numbered in text order; the first with this identifier is the one tapped.
    const qsizetype k = label->LinkIds().indexOf(*link);
    // The position is -1 if the identifier is not listed, and may pass the end of commands if the
    // label holds links that were not converted here.
    if (k >= 0 && k < commands.size()) {
        LogUtils::Log(QStringLiteral("执行指令：") + commands.at(k));
    }
}
