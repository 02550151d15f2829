/*
 * Tests the life of screen objects and their components: callback order, activation through
 * parents, deferred and immediate destruction, lookup by path, and templates. The components here
 * write each callback to one global list, which the tests compare with the expected sequence or
 * count. Destroy only marks its target and the next step removes it, while DestroyImmediate acts
 * at once; weak references show when an object has really gone.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Templates.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Platform;
using TestSupport::kFrame;

namespace {

// Shared by the tests in this file, so a test that reads it clears it first to drop what earlier
// ones left behind.
std::vector<std::string> g_events;

class Recorder : public Component
{
public:
    // Read when a callback runs. A tag set after AddComponent on an active object therefore misses
    // Awake and OnEnable, which are recorded with the default.
    std::string tag = "r";
    int updates = 0;

protected:
    void Awake() override { g_events.push_back(tag + ":Awake"); }
    void OnEnable() override { g_events.push_back(tag + ":OnEnable"); }
    void Start() override { g_events.push_back(tag + ":Start"); }
    void Update() override
    {
        ++updates;
        g_events.push_back(tag + ":Update");
    }
    void OnDisable() override { g_events.push_back(tag + ":OnDisable"); }
    void OnDestroy() override { g_events.push_back(tag + ":OnDestroy"); }
};

} // namespace

// Start comes with the first step and not with AddComponent, and only once: reactivating gives
// OnEnable alone. The step taken while inactive adds nothing. Destroy is called before the last
// step, yet that step still delivers an Update before OnDisable and OnDestroy.
TEST(ScreenObject, LifecycleOrder)
{
    g_events.clear();
    Engine engine;
    ScreenObject *o = ScreenObject::Create("A");
    o->AddComponent<Recorder>();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
    engine.Step(kFrame);
    engine.Step(kFrame);
    o->SetActive(false);
    engine.Step(kFrame);
    o->SetActive(true);
    engine.Destroy(o);
    engine.Step(kFrame);
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"r:Awake",
                                        "r:OnEnable",
                                        "r:Start",
                                        "r:Update",
                                        "r:Update",
                                        "r:OnDisable",
                                        "r:OnEnable",
                                        "r:Update",
                                        "r:OnDisable",
                                        "r:OnDestroy"}));
}

TEST(ScreenObject, InactiveParentDefersAwakeUntilActivated)
{
    g_events.clear();
    Engine engine;
    ScreenObject *parent = ScreenObject::Create("P");
    parent->SetActive(false);
    ScreenObject *child = ScreenObject::Create("C", parent);
    child->AddComponent<Recorder>();
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    // Both callbacks come from this call itself; no step is needed.
    parent->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
}

TEST(ScreenObject, DestroyedObjectReadsMissingFromEndOfFrame)
{
    Engine engine;
    ScreenObject *parent = ScreenObject::Create("P");
    ScreenObject *child = ScreenObject::Create("C", parent);
    auto *rec = child->AddComponent<Recorder>();
    WeakRef<ScreenObject> parentRef = parent->Ref();
    WeakRef<ScreenObject> childRef = child->Ref();
    WeakRef<Recorder> recRef = rec->RefAs<Recorder>();
    // Only the parent is destroyed, but the child and its component must go with it in the same
    // step.
    engine.Destroy(parent);
    EXPECT_TRUE(parentRef.IsAlive()); // still there for the rest of this frame
    EXPECT_TRUE(parent->IsPendingDestroy());
    engine.Step(kFrame);
    EXPECT_FALSE(parentRef.IsAlive());
    EXPECT_FALSE(childRef.IsAlive());
    EXPECT_FALSE(recRef.IsAlive());
    EXPECT_TRUE(engine.Roots().empty());
}

TEST(ScreenObject, PathsFindAndSiblingOrder)
{
    Engine engine;
    ScreenObject *canvas = ScreenObject::Create("Canvas");
    ScreenObject *a = ScreenObject::Create("A", canvas);
    ScreenObject *b = ScreenObject::Create("B", canvas);
    ScreenObject *c = ScreenObject::Create("C", b);
    EXPECT_EQ(c->Path(), "Canvas/B/C");
    EXPECT_EQ(engine.FindByPath("Canvas/B/C"), c);
    EXPECT_EQ(canvas->Find("B/C"), c);
    EXPECT_EQ(engine.FindByPath("Canvas/X"), nullptr);
    EXPECT_EQ(a->SiblingIndex(), 0);
    // A moves from index 0 to 1, which makes B the first child.
    a->SetAsLastSibling();
    EXPECT_EQ(a->SiblingIndex(), 1);
    EXPECT_EQ(canvas->Child(0), b);
    // The path follows the current parents, so it changes from Canvas/B/C to Canvas/A/C.
    c->SetParent(a);
    EXPECT_EQ(c->Path(), "Canvas/A/C");
    // A plain search by name passes over inactive objects; they have to be asked for.
    b->SetActive(false);
    EXPECT_EQ(engine.FindByName("B"), nullptr);
    EXPECT_EQ(engine.FindByName("B", IncludeInactive::Yes), b);
}

TEST(ScreenObject, TemplateBuilderSetsFieldsBeforeAwake)
{
    g_events.clear();
    Engine engine;
    // The builder runs to its end before the component awakes, so Awake already sees the tag set
    // here. On an active object outside a template, AddComponent would have called Awake first.
    Templates::Register("RecorderTemplate", [](ScreenObject &root) {
        auto *r = root.AddComponent<Recorder>();
        r->tag = "configured";
        ScreenObject::Create("Child", &root);
    });
    ScreenObject *o = Templates::Instantiate("RecorderTemplate");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Name(), "RecorderTemplate");
    EXPECT_NE(o->FindChild("Child"), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"configured:Awake", "configured:OnEnable"}));
    EXPECT_EQ(Templates::Instantiate("Missing"), nullptr);
    // The registration is not tied to this test's engine, so it is taken out by hand.
    Templates::Unregister("RecorderTemplate");
}

TEST(ScreenObject, ComponentsUpdateInCreationOrderAndDestroyAlone)
{
    g_events.clear();
    Engine engine;
    ScreenObject *o1 = ScreenObject::Create("1");
    ScreenObject *o2 = ScreenObject::Create("2");
    // Added first although its object was created second, so the expected order shows that the age
    // of the component counts and not that of its object.
    auto *b = o2->AddComponent<Recorder>();
    b->tag = "b";
    auto *a = o1->AddComponent<Recorder>();
    a->tag = "a";
    engine.Step(kFrame);
    // Drops the start-up events of the first step, so that only plain updates are compared.
    g_events.clear();
    engine.Step(kFrame);
    EXPECT_EQ(g_events, (std::vector<std::string>{"b:Update", "a:Update"}));
    // Destroys the component alone: its object can still be asked, and the other object's
    // component is untouched.
    engine.Destroy(b);
    engine.Step(kFrame);
    EXPECT_EQ(o2->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(o1->GetComponent<Recorder>(), a);
}

namespace {

// Destroys another object at once while its own object is being destroyed.
class DestroysOther final : public Component
{
public:
    // Held weakly, so if the target has already gone, Get gives null and nothing is destroyed
    // twice.
    WeakRef<ScreenObject> other;
    void OnDestroy() override
    {
        g_events.push_back("first:OnDestroy");
        if (ScreenObject *o = other.Get()) {
            Engine::Current().DestroyImmediate(o);
        }
    }
};

} // namespace

// An OnDestroy that destroys, at once, an object of the subtree being destroyed (here a later
// sibling, not yet reached): that object goes once, and the rest of the teardown goes on without
// reaching it again (it used to read the freed object).
TEST(ScreenObject, OnDestroyMayDestroyPartOfTheSubtreeAtOnce)
{
    // Runs the same tree through both ways of destroying, since each has to cope with a subtree
    // that shrinks while it is being taken down.
    for (const bool deferred : {true, false}) {
        g_events.clear();
        Engine engine;
        ScreenObject *root = ScreenObject::Create("Root");
        ScreenObject *first = ScreenObject::Create("First", root);
        ScreenObject *second = ScreenObject::Create("Second", root);
        ScreenObject *leaf = ScreenObject::Create("Leaf", second);
        // First is reached before Second, so its OnDestroy removes Second and the leaf under it
        // while the teardown of the root is still under way.
        first->AddComponent<DestroysOther>()->other = second->Ref();
        second->AddComponent<Recorder>()->tag = "second";
        leaf->AddComponent<Recorder>()->tag = "leaf";
        // A sibling after the removed one; its single OnDestroy shows that the teardown carried on
        // past the gap.
        ScreenObject *third = ScreenObject::Create("Third", root);
        third->AddComponent<Recorder>()->tag = "third";
        const WeakRef<ScreenObject> rootRef = root->Ref();
        // Removes the Awake and OnEnable entries of the set-up, leaving only what the teardown
        // records.
        g_events.clear();
        if (deferred) {
            engine.Destroy(root);
            engine.Step(kFrame);
        } else {
            engine.DestroyImmediate(root);
        }
        EXPECT_FALSE(rootRef.Get());
        // Counts events instead of comparing the whole list, so the test demands exactly one
        // OnDestroy for each object but fixes no order among them.
        const auto count = [](const std::string &event) {
            return std::count(g_events.begin(), g_events.end(), event);
        };
        EXPECT_EQ(count("first:OnDestroy"), 1);
        EXPECT_EQ(count("second:OnDestroy"), 1);
        EXPECT_EQ(count("leaf:OnDestroy"), 1);
        EXPECT_EQ(count("third:OnDestroy"), 1);
    }
}
