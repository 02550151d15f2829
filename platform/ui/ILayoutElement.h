#pragma once

namespace Platform {

// What a component tells the layout about its object's size. A negative value means "no
// opinion"; among components with an opinion the highest layoutPriority wins, ties take the
// largest value. The Calculate calls run children first, before the values are read.
class ILayoutElement
{
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    [[nodiscard]] virtual double minWidth() const { return -1; }
    [[nodiscard]] virtual double preferredWidth() const { return -1; }
    [[nodiscard]] virtual double flexibleWidth() const { return -1; }
    [[nodiscard]] virtual double minHeight() const { return -1; }
    [[nodiscard]] virtual double preferredHeight() const { return -1; }
    [[nodiscard]] virtual double flexibleHeight() const { return -1; }
    [[nodiscard]] virtual int layoutPriority() const { return 0; }
};

// A component that sets sizes: its own (a self controller, run first) or its children's.
// The calls run parents first, horizontal for the whole tree before vertical.
class ILayoutController
{
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
    [[nodiscard]] virtual bool IsSelfController() const { return false; }
};

} // namespace Platform
