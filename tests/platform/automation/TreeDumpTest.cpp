/*
 * Checks how TreeDump turns a tree of screen objects into canvas rectangles and JSON. The
 * table-driven part lays out a parent and a child, asks for the child's rectangle and compares it
 * with numbers worked out by hand; the rest builds small trees and reads paths, active flags and
 * components back from the JSON. Each test makes its Engine before creating objects, because
 * ScreenObject::Create is given none. The expected rectangles imply a canvas of 1080 by 1920
 * units.
 */
#include "platform/automation/TreeDump.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <functional>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Platform::Engine;
using Platform::RectTransform;
using Platform::ScreenObject;
using Platform::TreeDump;

class Labelled final : public Platform::Component
{
public:
    QString text;
    QString KindName() const override { return QStringLiteral("Labelled"); }
    void Describe(QJsonObject &out) const override
    {
        out.insert("text", text);
        // QJsonObject::insert replaces the value of a key that is already there, so a kind written
        // to this same object beforehand would be lost. The test further down expects the value
        // from KindName to win.
        out.insert("kind", "spoofed"); // a field must not hide the real kind
    }
};

// The setup changes freshly created transforms, so a field it leaves alone keeps its default; the
// numbers show that to be an anchor point and a pivot at the centre.
struct RectCase
{
    const char *name;
    std::function<void(RectTransform &parent, RectTransform &child)> setup;
    QRectF expected; // child in canvas units, y up
};

const RectCase kRectCases[] = {
    {"StretchedParentPointChildCentred",
     [](RectTransform &p, RectTransform &c) {
         // The stretched parent fills the canvas, so the child's centre lies at (540, 960), and
         // its lower left corner at 540 - 100 = 440 and 960 - 50 = 910.
         p.Stretch();
         c.sizeDelta = {200, 100};
     },
     QRectF(440, 910, 200, 100)},
    {"PivotAtCornerMovesTheRectNotTheAnchor",
     [](RectTransform &p, RectTransform &c) {
         p.Stretch();
         // The pivot is the point of the child that is laid on the anchor, so the lower left
         // corner now sits at (540, 960).
         c.pivot = {0, 0};
         c.sizeDelta = {200, 100};
     },
     QRectF(540, 960, 200, 100)},
    {"AnchoredPositionOffsetsThePivot",
     [](RectTransform &p, RectTransform &c) {
         p.Stretch();
         // Anchor and pivot are both top left, at (0, 1920). The offset takes the pivot to (10,
         // 1900), and the lower edge is 50 below that, at 1850.
         c.anchorMin = c.anchorMax = {0, 1};
         c.pivot = {0, 1};
         c.anchoredPosition = {10, -20};
         c.sizeDelta = {300, 50};
     },
     QRectF(10, 1850, 300, 50)},
    {"StretchedChildWithOffsetsInsideAPointParent",
     [](RectTransform &p, RectTransform &c) {
         p.sizeDelta = {400, 200}; // centred in the canvas: (340, 860)
         c.Stretch();
         // Offsets count from the parent's corners: 340 + 10 and 860 + 20 give the origin, 400 -
         // 10 - 30 = 360 the width and 200 - 20 - 40 = 140 the height.
         c.SetOffsetMin({10, 20});
         c.SetOffsetMax({-30, -40});
     },
     QRectF(350, 880, 360, 140)},
    {"ParentScaledAboutItsCentreScalesTheChild",
     [](RectTransform &p, RectTransform &c) {
         p.Stretch();
         // Halving about (540, 960) brings the parent's lower left corner to (270, 480), and the
         // child's 100 units shrink to 50.
         p.localScale = {0.5, 0.5};
         c.pivot = {0, 0};
         c.anchorMin = c.anchorMax = {0, 0};
         c.sizeDelta = {100, 100};
     },
     QRectF(270, 480, 50, 50)},
    {"ChildScaledAboutItsOwnPivot",
     [](RectTransform &p, RectTransform &c) {
         p.Stretch();
         c.sizeDelta = {200, 100};
         // The pivot stays put under scaling: the lower right corner remains at (540, 960) while
         // the size becomes 100 by 200, so the left edge is at 440.
         c.pivot = {1, 0};
         c.localScale = {0.5, 2};
     },
     QRectF(440, 960, 100, 200)},
};

class TreeDumpRects : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(TreeDumpRects, GivesTheRectangleInCanvasUnits)
{
    Engine engine;
    ScreenObject *parent = ScreenObject::Create(QStringLiteral("Canvas"));
    ScreenObject *child = ScreenObject::Create(QStringLiteral("Child"), parent);
    GetParam().setup(parent->rect, child->rect);
    const QRectF r = TreeDump::CanvasRect(*child);
    const QRectF e = GetParam().expected;
    EXPECT_NEAR(r.x(), e.x(), 1e-9);
    EXPECT_NEAR(r.y(), e.y(), 1e-9);
    EXPECT_NEAR(r.width(), e.width(), 1e-9);
    EXPECT_NEAR(r.height(), e.height(), 1e-9);

    const QJsonObject rect = TreeDump::Object(*child).value("rect").toObject();
    EXPECT_NEAR(rect.value("x").toDouble(), e.x(), 1e-9);
    EXPECT_NEAR(rect.value("height").toDouble(), e.height(), 1e-9);
}

// GoogleTest wants these names unique and made of letters, digits and underscores, so a new row
// needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Cases,
                         TreeDumpRects,
                         ::testing::ValuesIn(kRectCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TreeDump, ListsEveryObjectParentsFirstWithActiveFlagsAndComponents)
{
    Engine engine;
    ScreenObject *canvas = ScreenObject::Create(QStringLiteral("Canvas"));
    ScreenObject *panel = ScreenObject::Create(QStringLiteral("Panel"), canvas);
    ScreenObject *title = ScreenObject::Create(QStringLiteral("标题"), panel);
    title->AddComponent<Labelled>()->text = QStringLiteral("<color=red>江湖</color>");
    ScreenObject::Create(QStringLiteral("Other"));
    // Only the panel's own flag changes. The title below it keeps activeSelf true but counts as
    // inactive, which is what tells the two fields apart.
    panel->SetActive(false);

    const QJsonArray objects = TreeDump::Objects(engine);
    ASSERT_EQ(objects.size(), 4);
    const QStringList paths = {QStringLiteral("Canvas"),
                               QStringLiteral("Canvas/Panel"),
                               QStringLiteral("Canvas/Panel/标题"),
                               QStringLiteral("Other")};
    for (int i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(objects[i].toObject().value("path").toString(), paths[i]);
    }
    const QJsonObject titleEntry = objects[2].toObject();
    EXPECT_EQ(titleEntry.value("name").toString(), QStringLiteral("标题"));
    EXPECT_EQ(titleEntry.value("activeSelf"), QJsonValue(true));
    EXPECT_EQ(titleEntry.value("active"), QJsonValue(false)) << "its parent is inactive";
    const QJsonArray components = titleEntry.value("components").toArray();
    ASSERT_EQ(components.size(), 1);
    EXPECT_EQ(components[0].toObject().value("kind").toString(), QStringLiteral("Labelled"));
    EXPECT_EQ(components[0].toObject().value("text").toString(),
              QStringLiteral("<color=red>江湖</color>"));

    EXPECT_EQ(TreeDump::Objects(*panel).size(), 2) << "a subtree dump starts at its root";
}

TEST(TreeDump, LeavesOutComponentsAwaitingDestruction)
{
    Engine engine;
    ScreenObject *object = ScreenObject::Create(QStringLiteral("Object"));
    auto *gone = object->AddComponent<Labelled>();
    object->AddComponent<Labelled>();
    // Two components of one kind are added, so the count alone shows that one went and the other
    // stayed. The step lets the requested destruction take place before the dump.
    engine.Destroy(gone);
    engine.Step(1.0 / 60);
    EXPECT_EQ(TreeDump::Object(*object).value("components").toArray().size(), 1);
}

} // namespace
