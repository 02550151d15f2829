/*
 * Follows scene changes: a load is only requested by LoadScene and carried out by the next step,
 * which removes the old scene's objects, builds the new ones and tells the listeners.
 */
#include "platform/engine/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::kFrame;

TEST(Scene, LoadReplacesObjectsButSurvivorsStay)
{
    Engine engine;
    engine.RegisterScene("First", [] { ScreenObject::Create("FirstRoot"); });
    engine.RegisterScene("Second", [] { ScreenObject::Create("SecondRoot"); });
    QStringList loaded;
    engine.AddSceneLoadedListener([&](const QString &name) { loaded << name; });

    ASSERT_TRUE(engine.LoadScene("First"));
    engine.Step(kFrame);
    EXPECT_EQ(engine.ActiveSceneName(), "First");
    // Created while the first scene is active, so only DontDestroyOnLoad keeps it through the load
    // and the later unload.
    ScreenObject *survivor = ScreenObject::Create("Survivor");
    survivor->DontDestroyOnLoad();
    WeakRef<ScreenObject> firstRoot = engine.FindByName("FirstRoot")->Ref();

    ASSERT_TRUE(engine.LoadScene("Second"));
    EXPECT_EQ(engine.ActiveSceneName(), "First"); // takes effect next frame
    engine.Step(kFrame);
    EXPECT_EQ(engine.ActiveSceneName(), "Second");
    EXPECT_FALSE(firstRoot.IsAlive());
    EXPECT_NE(engine.FindByName("Survivor"), nullptr);
    EXPECT_NE(engine.FindByName("SecondRoot"), nullptr);
    EXPECT_EQ(loaded, (QStringList{"First", "Second"}));

    // An unregistered name is refused at once, and the second scene stays until it is unloaded.
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
    engine.UnloadScene("Second");
    engine.Step(kFrame);
    EXPECT_EQ(engine.FindByName("SecondRoot"), nullptr);
    EXPECT_NE(engine.FindByName("Survivor"), nullptr);
}
