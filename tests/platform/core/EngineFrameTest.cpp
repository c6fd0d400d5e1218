/*
 * Drives an Engine by hand, one step(dt) per frame, and checks the order of moments, timing,
 * activation, deferred removal and scene loading. Where order matters, a Recorder appends
 * "name.moment" strings to a vector owned by the test, which clears it between phases. Within a
 * frame, starts come first, then fixed ticks with their contacts, the per-frame update and
 * routines; removals and scene loads wait for the end. Most expectations depend on the frame
 * length passed to step against the fixed step of 0.02 s.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

using engine::Engine;
using engine::GameObject;

namespace {

// Writes every moment it sees into a shared journal.
class Recorder : public engine::Component {
public:
    // The journal is held by reference and must live as long as the engine is stepped. Recorders
    // can share one, and the name prefix then tells their entries apart.
    Recorder(std::vector<std::string>& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void onCreate() override { note("create"); }
    void onStart() override { note("start"); }
    void update(float) override { note("update"); }
    void fixedUpdate(float) override { note("fixed"); }
    void onContact(GameObject& other) override { note("contact:" + other.name); }
    void onTriggerContact(GameObject& other) override { note("trigger:" + other.name); }

    void note(const std::string& what) { journal_.push_back(name_ + "." + what); }

private:
    std::vector<std::string>& journal_;
    std::string name_;
};

// The text is taken by value so that the routine's frame owns a copy across the wait; a reference
// to the caller's temporary would dangle by the time it resumes.
engine::Routine waitThenNote(Recorder& r, float seconds, std::string what) {
    co_await engine::WaitForSeconds{seconds};
    r.note(what);
}

// Not a multiple of the 0.02 s fixed step, so the number of fixed ticks varies from frame to
// frame.
constexpr float kFrame = 1.0f / 60.0f;

}  // namespace

TEST(EngineFrame, MomentsRunInFrameOrder) {
    Engine e;
    std::vector<std::string> j;
    GameObject& mover = e.createObject("mover");
    auto& rec = mover.addComponent<Recorder>(j, "m");
    engine::addSphereCollider(mover, 0.5f).mover = true;
    GameObject& wall = e.createObject("wall");
    engine::addBoxCollider(wall, {1, 1, 1});
    wall.transform.setLocalPosition({5, 0, 0});
    // onCreate runs inside addComponent when the object is active, before any frame.
    EXPECT_EQ(j, (std::vector<std::string>{"m.create"}));

    e.step(0.02f);  // start, then one fixed tick
    EXPECT_EQ(j, (std::vector<std::string>{"m.create", "m.start", "m.fixed", "m.update"}));

    j.clear();
    // A wait of zero still suspends, so the note comes in the routine phase of the next step and
    // not inside startRoutine.
    rec.startRoutine(waitThenNote(rec, 0.0f, "routine"));
    // The wall is 1 across and begins at x = 4.5; the ball's radius of 0.5 takes it from 4.6 to
    // 5.1, so the two overlap.
    mover.transform.setLocalPosition({4.6f, 0, 0});
    e.step(0.02f);
    // The contact follows the fixed tick that moved into it; routines come after the
    // per-frame tick.
    EXPECT_EQ(j, (std::vector<std::string>{"m.fixed", "m.contact:wall", "m.update", "m.routine"}));

    e.destroy(wall);
    EXPECT_EQ(e.findByName("wall"), nullptr);  // a destroyed object is no longer found...
    EXPECT_EQ(e.objects().size(), 2u);         // ...but goes only at the end of the frame
    e.step(0.02f);
    EXPECT_EQ(e.objects().size(), 1u);
}

TEST(EngineFrame, FixedTicksFollowAccumulatedTimeUpToTen) {
    Engine e;
    std::vector<std::string> j;
    e.createObject("a").addComponent<Recorder>(j, "a");
    auto fixedCount = [&] {
        long n = 0;
        for (const auto& s : j) n += s == "a.fixed";
        return n;
    };
    // Time carries over between frames: the first brings 0.0167 s, too little for a tick, and the
    // second makes it 0.0333, which gives one tick and leaves 0.0133.
    for (int i = 0; i < 60; ++i) e.step(kFrame);
    EXPECT_EQ(fixedCount(), 50);  // one second of 1/60 frames: 50 steps of 0.02
    j.clear();
    e.step(1.0f);  // a long stall: capped, and the backlog is dropped
    EXPECT_EQ(fixedCount(), 10);
    j.clear();
    // One second holds 50 steps and 10 were run. Had the other 40 been kept, this frame would run
    // more than one tick.
    e.step(0.02f);
    EXPECT_EQ(fixedCount(), 1);
}

TEST(EngineFrame, ObjectsMadeDuringPlayStartOnTheirNextFrame) {
    Engine e;
    std::vector<std::string> j;
    class Spawner : public engine::Component {
    public:
        explicit Spawner(std::vector<std::string>& journal) : j(journal) {}
        void update(float) override {
            // Spawns once; a second "late" object would add its own entries to the journal.
            if (done) return;
            done = true;
            engine().createObject("late").addComponent<Recorder>(j, "late");
        }
        // A local class cannot use the test's local variables, so the journal is passed in.
        std::vector<std::string>& j;
        bool done = false;
    };
    e.createObject("spawner").addComponent<Spawner>(j);
    e.step(0.02f);
    EXPECT_EQ(j, (std::vector<std::string>{"late.create"}));  // no tick before its start
    e.step(0.02f);
    EXPECT_EQ(j, (std::vector<std::string>{"late.create", "late.start", "late.fixed", "late.update"}));
}

TEST(EngineFrame, InactiveObjectsWaitForActivation) {
    Engine e;
    std::vector<std::string> j;
    GameObject& parent = e.createObject("parent");
    parent.setActive(false);
    GameObject& child = e.createObject("child", &parent);
    // Under an inactive parent even onCreate is held back; switching the parent on calls it at
    // once, without waiting for a step.
    child.addComponent<Recorder>(j, "c");
    e.step(0.02f);
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag stays true throughout; only the state inherited from its parent keeps
    // it off.
    EXPECT_TRUE(child.activeSelf());
    parent.setActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"c.create"}));
    e.step(0.02f);
    // Only the second entry is compared, because the same step also adds tick entries after the
    // start.
    EXPECT_EQ(j.at(1), "c.start");

    // Moving an object out from under an inactive parent activates it just as its flag would.
    std::vector<std::string> k;
    parent.setActive(false);
    GameObject& moved = e.createObject("moved", &parent);
    moved.addComponent<Recorder>(k, "m");
    e.step(0.02f);
    EXPECT_TRUE(k.empty());
    moved.setParent(&e.createObject("active"));
    EXPECT_EQ(k, (std::vector<std::string>{"m.create"}));
    e.step(0.02f);
    EXPECT_EQ(k.at(1), "m.start");
}

TEST(EngineFrame, DestroyTakesEffectAtTheEndOfTheFrame) {
    Engine e;
    GameObject& parent = e.createObject("parent");
    GameObject& child = e.createObject("child", &parent);
    // An ObjectRef can be tested after its object is gone, which the plain reference child does
    // not allow.
    engine::ObjectRef childRef(child);
    class Killer : public engine::Component {
    public:
        void update(float) override {
            // The component destroys its own object and then writes a member, so removal must wait
            // until update has returned.
            engine().destroy(gameObject());
            stillThere = engine().findByName("child") != nullptr;
        }
        bool stillThere = false;
    };
    auto& killer = parent.addComponent<Killer>();
    e.step(kFrame);
    EXPECT_FALSE(childRef);  // the child went with its parent
    EXPECT_EQ(e.objects().size(), 0u);
    (void)killer;
}

TEST(EngineFrame, ReloadKeepsPersistentObjectsAndEndsSceneRoutines) {
    Engine e;
    std::vector<std::string> j;
    int builds = 0;
    e.addScene("mainscene", [&](Engine& en) {
        ++builds;
        GameObject& o = en.createObject("sceneObject");
        // The build number goes into the name, so entries from the first scene (s1) and the
        // reloaded one (s2) can be told apart.
        auto& r = o.addComponent<Recorder>(j, "s" + std::to_string(builds));
        r.startRoutine(waitThenNote(r, 1.0f, "late"));
    });
    // Builds the scene at once, so its object can be looked up below; loadScene only asks for a
    // load at the end of the frame.
    e.loadSceneNow(0);
    GameObject& keeper = e.createObject("keeper");
    auto& kr = keeper.addComponent<Recorder>(j, "k");
    kr.startRoutine(waitThenNote(kr, 0.5f, "kept"));
    e.dontDestroyOnLoad(keeper);
    engine::ObjectRef first(e.findByName("sceneObject"));
    EXPECT_EQ(e.routineCount(), 2);

    e.step(kFrame);
    e.loadScene("mainscene");
    EXPECT_TRUE(first);  // not before the end of the frame
    e.step(kFrame);
    EXPECT_FALSE(first);
    EXPECT_EQ(builds, 2);
    // Comparing addresses shows that the same object survived, not a new one of the same name.
    EXPECT_EQ(e.findByName("keeper"), &keeper);
    EXPECT_EQ(e.routineCount(), 2);  // the new scene's and the keeper's

    j.clear();
    // 70 frames are about 1.17 s, enough for the new scene's 1 s wait. The first scene's routine
    // would have come due as well, so its missing note shows that it ended with its scene.
    for (int i = 0; i < 70; ++i) e.step(kFrame);
    EXPECT_NE(std::find(j.begin(), j.end(), "k.kept"), j.end());
    EXPECT_NE(std::find(j.begin(), j.end(), "s2.late"), j.end());
    EXPECT_EQ(std::find(j.begin(), j.end(), "s1.late"), j.end());
}

TEST(EngineFrame, RoutinesWaitGameTime) {
    Engine e;
    std::vector<double> times;
    class Timer : public engine::Component {};
    auto& t = e.createObject("t").addComponent<Timer>();
    // Everything the routine needs comes in as parameters: a lambda's captures live in the lambda
    // object and not in the routine's frame.
    auto routine = [](Engine& en, std::vector<double>& out) -> engine::Routine {
        out.push_back(en.time());
        co_await engine::WaitForSeconds{0.5f};
        out.push_back(en.time());
        co_await engine::WaitForSeconds{0.25f};
        out.push_back(en.time());
    };
    t.startRoutine(routine(e, times));
    ASSERT_EQ(times.size(), 1u);  // runs at once up to its first wait
    // One second of frames covers both waits, 0.75 s together, with room for each to run over by
    // part of a frame.
    for (int i = 0; i < 60; ++i) e.step(kFrame);
    ASSERT_EQ(times.size(), 3u);
    // Resumes on the first frame at or past the wake time.
    EXPECT_NEAR(times[1] - times[0], 0.5, kFrame + 1e-6);
    // A wait may end late by up to a frame but never early; the small margin is for rounding.
    EXPECT_GE(times[1] - times[0], 0.5 - 1e-6);
    EXPECT_NEAR(times[2] - times[1], 0.25, kFrame + 1e-6);
    EXPECT_EQ(e.routineCount(), 0);
}

TEST(EngineFrame, MainThreadQueueRunsPostedWorkAtFrameStart) {
    Engine e;
    std::vector<int> seen;
    std::thread worker([&] {
        // The index is copied because the loop has moved on by the time the work runs. The vector
        // needs no lock, as it is filled only on the thread that calls step.
        for (int i = 0; i < 100; ++i) e.mainThread().post([&seen, i] { seen.push_back(i); });
    });
    // Joining first means all 100 items are queued, so the empty check below shows that posting
    // runs nothing by itself.
    worker.join();
    EXPECT_TRUE(seen.empty());
    e.step(kFrame);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(EngineFrame, FindByTagSeesActiveObjectsOnly) {
    Engine e;
    GameObject& a = e.createObject("a");
    a.tag = "Gold";
    GameObject& b = e.createObject("b");
    b.tag = "Gold";
    a.setActive(false);
    // The first object made with the tag is off, so getting the second proves that it was skipped.
    EXPECT_EQ(e.findWithTag("Gold"), &b);
    EXPECT_EQ(e.findAllWithTag("Gold").size(), 1u);
    b.setActive(false);
    EXPECT_EQ(e.findWithTag("Gold"), nullptr);
}

TEST(EngineFrame, TemplatesCopyAtPositionAndRotationUnderAParent) {
    Engine e;
    // The builder fills in a root that instantiate makes and places, so the piece's position is
    // relative to that root.
    engine::Template ring{"ring", [](GameObject& root) {
                              GameObject& piece = root.engine().createObject("piece", &root);
                              piece.transform.setLocalPosition({0, 0, 1.6f});
                          }};
    GameObject& tower = e.createObject("tower");
    tower.transform.setEulerAngles({0, 90, 0});
    // glm's quaternion takes w first, so this is no rotation. It is meant in world space: under a
    // tower turned by 90 degrees the copy needs a local turn of -90.
    GameObject& copy = e.instantiate(ring, {0, 4, 0}, glm::quat(1, 0, 0, 0), &tower);
    EXPECT_EQ(copy.parent(), &tower);
    EXPECT_NEAR(copy.transform.position().y, 4.0f, 1e-5f);
    EXPECT_NEAR(copy.transform.eulerAngles().y, 0.0f, 1e-3f);  // no turn in world space
    copy.transform.rotate({0, 30, 0});
    const glm::vec3 p = copy.find("piece")->transform.position();
    // A turn of 30 degrees takes the piece from (0, 1.6) in x and z to (0.8, 1.386). Had the
    // tower's 90 been added, x would be 1.386 and z -0.8.
    EXPECT_NEAR(p.x, 1.6f * std::sin(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(p.z, 1.6f * std::cos(glm::radians(30.0f)), 1e-4f);
}

// A time scale of 0 holds the game: no fixed ticks, routines wait, per-frame ticks see a zero
// step; the UI still answers and frame time still passes. Back at 1 everything goes on.
TEST(EngineFrame, AStoppedClockHoldsTheGameButNotTheUi) {
    Engine e;
    std::vector<std::string> j;
    GameObject& o = e.createObject("o");
    auto& rec = o.addComponent<Recorder>(j, "r");
    float lastDt = -1.0f;
    int uiSteps = 0;
    e.setUiStep([&] {
        ++uiSteps;
        lastDt = e.deltaTime();
    });
    e.step(0.02f);
    // Started at 0.02 s, so it is due at 0.07. The stopped frames add nothing, and the three after
    // them reach 0.04, 0.06 and 0.08, where it wakes.
    rec.startRoutine(waitThenNote(rec, 0.05f, "woke"));
    j.clear();

    e.setTimeScale(0.0f);
    for (int i = 0; i < 30; ++i) e.step(0.02f);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.fixed"), 0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.update"), 30);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.woke"), 0);
    EXPECT_EQ(lastDt, 0.0f);
    EXPECT_EQ(uiSteps, 31);
    EXPECT_NEAR(e.time(), 0.02, 1e-9);
    // All 31 frames count here, 31 times 0.02 s, while game time keeps only the first.
    EXPECT_NEAR(e.unscaledTime(), 0.62, 1e-6);

    e.setTimeScale(1.0f);
    for (int i = 0; i < 3; ++i) e.step(0.02f);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.fixed"), 3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.woke"), 1);
    EXPECT_NEAR(e.time(), 0.08, 1e-6);

    e.setTimeScale(-2.0f);  // no running backwards
    EXPECT_EQ(e.timeScale(), 0.0f);
}

TEST(EngineFrame, TheBackKeyCountsForOneFrameAndAQuitRequestStays) {
    Engine e;
    bool seen = false;
    // The press is noted from inside the frame, because the flag is already cleared when step
    // returns.
    e.setUiStep([&] { seen = seen || e.input().backPressed; });
    e.input().pressBack();
    e.step(0.02f);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(e.input().backPressed);
    EXPECT_FALSE(e.quitRequested());
    e.requestQuit();
    e.step(0.02f);
    EXPECT_TRUE(e.quitRequested());
}

// Waits that follow straight on from each other carry the part of a frame each ran over: a
// chain of 0.12 s waits at 60 frames a second lasts its steps times 0.12 s, give or take the
// last frame, instead of 8 frames (0.133 s) a step. A wait after anything else counts from now.
TEST(EngineFrame, ChainedWaitsCarryWhatTheFrameRanOver) {
    // One wait cannot show a carry, the longer chains can: 24 waits last 2.88 s with it, but 3.2 s
    // if each were rounded up to 8 frames.
    for (int steps : {1, 13, 24}) {
        SCOPED_TRACE(steps);
        Engine e;
        class Timer : public engine::Component {};
        auto& t = e.createObject("t").addComponent<Timer>();
        double began = 0.0;
        double ended = -1.0;
        auto chain = [](Engine& en, int n, double& from, double& to) -> engine::Routine {
            from = en.time();
            for (int i = 0; i < n; ++i) co_await engine::WaitForSeconds{0.12f};
            to = en.time();
        };
        t.startRoutine(chain(e, steps, began, ended));
        // The limit of 200 frames, about 3.33 s, lets even a chain without carry finish and fail
        // on its length; -1 marks one that has not ended.
        for (int i = 0; i < 200 && ended < 0.0; ++i) e.step(kFrame);
        EXPECT_GE(ended - began, 0.12 * steps - 1e-6);
        EXPECT_LT(ended - began, 0.12 * steps + kFrame);
    }
    Engine e;
    class Timer : public engine::Component {};
    auto& t = e.createObject("t").addComponent<Timer>();
    std::vector<double> times;
    auto broken = [](Engine& en, std::vector<double>& out) -> engine::Routine {
        co_await engine::WaitForSeconds{0.12f};
        out.push_back(en.time());
        // This breaks the chain. The first wait runs over by 0.0133 s; carried across, that would
        // shorten the last one to 7 frames, 0.1167 s, below the 0.12 expected.
        co_await engine::NextFrame{};
        out.push_back(en.time());
        co_await engine::WaitForSeconds{0.12f};
        out.push_back(en.time());
    };
    t.startRoutine(broken(e, times));
    for (int i = 0; i < 30; ++i) e.step(kFrame);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(times[2] - times[1], 0.12 - 1e-6) << "after a frame's wait a timed one counts from its own start";
}

// A scene loaded during a frame is built and started before the frame is over, so the picture
// drawn after it shows the scene as its starts set it up.
TEST(EngineFrame, ASceneLoadedInAFrameStartsBeforeTheFrameEnds) {
    Engine e;
    std::vector<std::string> j;
    e.addScene("first", [&j](Engine& en) { en.createObject("a").addComponent<Recorder>(j, "a"); });
    e.addScene("second", [&j](Engine& en) { en.createObject("b").addComponent<Recorder>(j, "b"); });
    e.loadSceneNow(0);
    e.step(kFrame);
    // Fixed ticks fall in some of these frames and not in others, so they are filtered out. The
    // call also empties the journal, ready for the next frame.
    const auto withoutTicks = [&j] {
        std::vector<std::string> moments = j;
        std::erase_if(moments, [](const std::string& m) { return m.ends_with(".fixed"); });
        j.clear();
        return moments;
    };
    j.clear();
    e.loadScene(1);
    e.step(kFrame);
    // The old scene still gets its update in the frame that asked for the load; the new one is
    // created and started but has no update until the next frame.
    EXPECT_EQ(withoutTicks(), (std::vector<std::string>{"a.update", "b.create", "b.start"}));
    e.step(kFrame);
    EXPECT_EQ(withoutTicks(), (std::vector<std::string>{"b.update"}));
}
