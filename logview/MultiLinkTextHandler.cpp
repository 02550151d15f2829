/*
 * Rewrites the escape-coded links of a label as rich-text links and logs the identifier of a
 * tapped one. Awake finds the label, Start converts its text once, and a click asks the label
 * which link lies under the pointer.
 */
#include "logview/MultiLinkTextHandler.h"

#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RichTextLabel.h"
#include "text/AnsiToRichTextConverter.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &CommandRegex()
{
    static const QRegularExpression regex(
        QString::fromLatin1(MultiLinkTextHandler::CommandPattern));
    return regex;
}

const QRegularExpression &SizeMarkerRegex()
{
    static const QRegularExpression regex(QStringLiteral("\\x1B\\[s:\\d+\\]"));
    return regex;
}

} // namespace

void MultiLinkTextHandler::Awake()
{
    if (auto *label = gameObject()->GetComponent<Platform::RichTextLabel>()) {
        textItem = label->RefAs<Platform::RichTextLabel>();
    }
}

void MultiLinkTextHandler::Start()
{
    UpdateText();
}

void MultiLinkTextHandler::UpdateText()
{
    // Cleared before the label is checked, so a missing label leaves no stale identifiers.
    commands.clear();
    Platform::RichTextLabel *label = textItem.Get();
    if (!label) {
        return;
    }
    QString text = label->text();
    // Identifiers are collected before the replacement below, which removes the escapes they are
    // read from. Run on text already converted, this finds none and leaves the list empty.
    QRegularExpressionMatchIterator it = CommandRegex().globalMatch(text);
    while (it.hasNext()) {
        commands.append(it.next().captured(1));
    }
    text.replace(CommandRegex(), QStringLiteral("<link=\"\\1\"><u>\\2</u></link>"));
    // Size markers such as ESC [s:16] are dropped before the converter sees the text.
    text.remove(SizeMarkerRegex());
    label->SetText(AnsiToRichTextConverter::Convert(text));
}

void MultiLinkTextHandler::OnPointerClick(Platform::PointerEventData &eventData)
{
    Platform::RichTextLabel *label = textItem.Get();
    if (!label) {
        return;
    }
    if (const std::optional<QString> link = label->LinkAtScreenPoint(eventData.position)) {
        Platform::Log::Info(QStringLiteral("执行指令：") + *link, gameObject());
    }
}
