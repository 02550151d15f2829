/*
 * Covers the steps around a panel's refresh: reading the received line, clearing the old children,
 * and naming and captioning the new ones.
 */
#include "panels/PanelParts.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"

#include <stdexcept>
#include <vector>

#include <QJsonDocument>

namespace PanelParts {

QJsonObject ParseObject(const QString &jsonData)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(jsonData.toUtf8(), &error);
    // Broken text and valid JSON of another kind both end here. An array such as [1] parses
    // without an error, so it needs the message written out below.
    if (!document.isObject()) {
        throw std::runtime_error(error.error != QJsonParseError::NoError
                                     ? error.errorString().toStdString()
                                     : "the line is not a JSON object");
    }
    return document.object();
}

Platform::RichTextLabel *LabelOf(Platform::ScreenObject *object)
{
    return object ? object->GetComponentInChildren<Platform::RichTextLabel>(
               Platform::IncludeInactive::Yes)
                  : nullptr;
}

void NameByPlace(Platform::ScreenObject *object, const char *kind, int index)
{
    if (object) {
        object->SetName(QLatin1String(kind) + QString::number(index));
    }
}

void DestroyChildren(Platform::ScreenObject *container)
{
    if (!container) {
        return;
    }
    // The pointers are copied first, so hiding and destroying children cannot disturb the list
    // being walked.
    std::vector<Platform::ScreenObject *> children;
    for (const auto &child : container->Children()) {
        children.push_back(child.get());
    }
    for (Platform::ScreenObject *child : children) {
        child->SetActive(false);
        Platform::Engine::Current().Destroy(child);
    }
}

} // namespace PanelParts
