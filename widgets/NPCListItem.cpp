/*
 * Shows one entry of the people list in a reusable row and sends the entry's command when the row
 * is tapped. The manager fills a row with UpdateData, puts it in place with SetPosition and, when
 * health is known, passes it to UpdateHPBar. UpdateData keeps its own copy of the entry, which the
 * tap and Describe read later. Awake measures the bar's background once, and UpdateHPBar scales
 * both fills against that width, so Awake has to run before the first health data arrives.
 */
#include "widgets/NPCListItem.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>
#include <cmath>

#include <QJsonObject>
#include <QStringList>

namespace {

const QString kFemale = QStringLiteral("女性");

// Fixed decimals with halves rounded away from zero, and no "-0".
QString Fixed(double value, int decimals)
{
    // With no decimals the halves are settled here: 2.5 becomes 3 and -2.5 becomes -3 before the
    // text is made.
    if (decimals == 0) {
        value = std::round(value);
    }
    QString text = QString::number(value, 'f', decimals);
    // After the sign, zeros and the point are taken away: "-0.00" leaves nothing and loses its
    // sign, while "-10" leaves a 1 and keeps it.
    if (text.startsWith(QLatin1Char('-'))
        && text.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty()) {
        text.remove(0, 1);
    }
    return text;
}

// The width asked for is the final one whatever the anchors, which is why the parent's size is
// needed.
void SetWidth(Platform::Image *image, double width)
{
    if (!image) {
        return;
    }
    Platform::ScreenObject *object = image->gameObject();
    object->rect.SetSizeWithCurrentAnchors(Platform::RectTransform::Axis::Horizontal,
                                           width,
                                           Platform::RectUtility::ParentSize(object));
    object->MarkDirty();
}

} // namespace

Platform::RectTransform &NPCListItem::rectTransform() const
{
    return gameObject()->rect;
}

void NPCListItem::Awake()
{
    if (!nameText) {
        LogUtils::LogError(QStringLiteral("NPCListItem: 未分配 nameText 组件（")
                           + gameObject()->Name() + QStringLiteral("）！"));
    }
    if (Platform::Image *bg = hpBarBg.Get()) {
        maxHpWidth = float(Platform::RectUtility::Size(bg->gameObject()).width());
    }
}

void NPCListItem::UpdateData(const NPCManager::NPCData *data)
{
    // A reused row may still show the icon of its previous entry.
    for (Platform::Image *icon : {iconImagenan.Get(), iconImagenv.Get()}) {
        if (icon) {
            icon->gameObject()->SetActive(false);
        }
    }
    if (!data) {
        LogUtils::LogError(QStringLiteral("NPCListItem: 尝试更新空的数据！"));
        return;
    }
    // A copy, because the manager's vector may move or drop the entry while the row still shows
    // it.
    currentData = *data;
    if (Platform::RichTextLabel *label = nameText.Get()) {
        label->SetText(data->name);
    }
    if (LogUtils::IsDebugMode()) { // built only to be shown: rows are refilled as they scroll
        LogUtils::Log(QStringLiteral("更新NPC项：") + data->name + QStringLiteral("（ID：")
                      + data->id + QStringLiteral("）"));
    }
    if (data->type == QLatin1String("player") || data->type == QLatin1String("npc")) {
        Platform::Image *icon
            = data->other_info == kFemale ? iconImagenv.Get() : iconImagenan.Get();
        if (icon) {
            icon->gameObject()->SetActive(true);
        }
    }
    gameObject()->SetActive(true);
}

void NPCListItem::SetHpBarParts(bool shown)
{
    if (Platform::ScreenObject *group = hpBar.Get()) {
        group->SetActive(shown);
    }
    for (Platform::Image *part : {hpBarBg.Get(), hpBarSecond.Get(), hpBarFirst.Get()}) {
        if (part) {
            part->gameObject()->SetActive(shown);
        }
    }
    if (Platform::RichTextLabel *text = hpText.Get()) {
        text->gameObject()->SetActive(shown);
    }
}

void NPCListItem::HideHPBar()
{
    SetHpBarParts(false);
}

void NPCListItem::UpdateHPBar(const QString &data)
{
    const QStringList parts = data.split(QLatin1Char(':'));
    LogUtils::LogFormat(QStringLiteral("更新血条：{0}, {1}"), data, parts.size());
    if (parts.size() != 3) {
        HideHPBar();
        return;
    }
    bool ok[3] = {false, false, false};
    const double first = parts[0].trimmed().toDouble(&ok[0]);
    const double second = parts[1].trimmed().toDouble(&ok[1]);
    const double max = parts[2].trimmed().toDouble(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || !std::isfinite(first) || !std::isfinite(second)
        || !std::isfinite(max) || max <= 0) {
        HideHPBar();
        return;
    }
    SetHpBarParts(true);
    // A value above the maximum fills the bar; one below 0 empties it.
    SetWidth(hpBarFirst.Get(), std::clamp(first / max, 0.0, 1.0) * maxHpWidth);
    // With a full width of 282, "50:80:200" gives a first fill of 70.5 and this one 112.8.
    SetWidth(hpBarSecond.Get(), std::clamp(second / max, 0.0, 1.0) * maxHpWidth);
    if (Platform::RichTextLabel *text = hpText.Get()) {
        text->SetText(FormatNumber(first) + QLatin1Char('/') + FormatNumber(second)
                      + QLatin1Char('/') + FormatNumber(max));
    }
}

void NPCListItem::SetPosition(int index, float itemHeight, float topMargin, float spacing)
{
    Platform::RectTransform &r = rectTransform();
    // Height 92, spacing 10 and margin 20 put entry 3 at -(102 * 3 + 20) = -326; y is negative
    // because it grows upwards.
    r.anchoredPosition = QPointF(0, -((double(itemHeight) + spacing) * index + topMargin));
    gameObject()->MarkDirty();
}

QString NPCListItem::FormatNumber(double value)
{
    // 12500 gives "1.250w", 1500 gives "1.50k" and 999.6 rounds to "1000"; negative values take
    // the plain form.
    if (value >= 10000) {
        return Fixed(value / 10000, 3) + QLatin1Char('w');
    }
    if (value >= 1000) {
        return Fixed(value / 1000, 2) + QLatin1Char('k');
    }
    return Fixed(value, 0);
}

void NPCListItem::OnPointerClick(Platform::PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    if (!currentData) {
        return;
    }
    LogUtils::Log(QStringLiteral("点击了NPC：") + currentData->name + QStringLiteral("（ID：")
                  + currentData->cmd + QStringLiteral("）"));
    Manager::SocketManager::SendCommand(currentData->cmd);
}

void NPCListItem::Describe(QJsonObject &out) const
{
    if (currentData) {
        out.insert(QStringLiteral("cmd"), currentData->cmd);
        out.insert(QStringLiteral("type"), currentData->type);
    }
}
