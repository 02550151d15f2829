#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

#include <vector>

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace Platform {

class RichTextLabel;
class ScreenObject;

// A caption showing the chosen option; a tap opens a list of the options above everything else
// (a blocker behind it closes it), and tapping one chooses it.
class Dropdown final : public Selectable, public IPointerClickHandler
{
public:
    struct OptionData
    {
        QString text;
        QImage image;
    };

    UIEvent<int> onValueChanged;
    std::vector<OptionData> options;

    [[nodiscard]] int value() const { return _value; }
    // Clamped to the options; onValueChanged when it changed.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    void AddOptions(const QStringList &texts);
    void ClearOptions();
    // Shows the chosen option's text in the caption.
    void RefreshShownValue();

    [[nodiscard]] RichTextLabel *captionText() const { return _caption.Get(); }
    void SetCaptionText(RichTextLabel *label);
    // Height of one row of the open list, in canvas units; 0 uses the dropdown's own height.
    double itemHeight = 0;
    // Colours of the open list; the defaults are a plain light list with dark text.
    struct ListColors
    {
        QColor list{250, 250, 250};      // behind the rows
        QColor row{250, 250, 250};       // an option
        QColor chosenRow{220, 230, 245}; // the option chosen now
        QColor text;                     // the options' text; invalid keeps the label's own
    };
    ListColors listColors;

    void Show();
    void Hide();
    [[nodiscard]] bool IsExpanded() const { return bool(_list); }
    // The open list's object, or nullptr.
    [[nodiscard]] ScreenObject *listObject() const { return _list.Get(); }

    void OnPointerClick(PointerEventData &eventData) override;
    void Describe(QJsonObject &out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(int value, bool sendCallback);

    int _value = 0;
    WeakRef<RichTextLabel> _caption;
    WeakRef<ScreenObject> _list;
    WeakRef<ScreenObject> _blocker;
};

} // namespace Platform
