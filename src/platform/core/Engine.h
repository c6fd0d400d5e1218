#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/AudioSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/CollisionWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Random.h"
#include "platform/core/Resources.h"
#include "platform/core/Routine.h"

namespace engine {

// The frame loop and the scene: objects, components and their moments, templates, timed
// routines, contacts, input, random numbers and the clock.
//
// One frame, in order: the main-thread queue is drained; components made since the last frame
// get their scene start; fixed ticks run (0.02 s steps accumulated from frame time, at most
// ten in one frame), each followed by its contact events; per-frame ticks; the UI's answer to
// the pointer; timed routines; then destruction and any scene load asked for during the frame.
class Engine {
public:
    static constexpr float fixedDeltaTime = 0.02f;
    static constexpr int maxFixedSteps = 10;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Objects.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A copy of the template at the parent's origin (or the world's), unturned.
    GameObject& instantiate(const Template& t, GameObject* parent = nullptr);
    // A copy at a world position and rotation, under the parent if one is given.
    GameObject& instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                            GameObject* parent = nullptr);
    // The object and its children go at the end of the frame.
    void destroy(GameObject& obj);
    // Keeps the object's whole tree across scene loads.
    void dontDestroyOnLoad(GameObject& obj);

    // The first active object with the tag, or null; found in creation order. Objects are kept
    // indexed by tag as tags are set and objects freed, so these cost the tag's objects only.
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // Every object with the tag, off and going ones too, until they are freed at the end of the
    // frame; with taggings(), for a reader that keeps its own index of them.
    std::span<GameObject* const> allWithTag(std::string_view tag) const;
    // Counts each change of an object's tag: equal counts mean no list has changed between but
    // for objects freed, which a reader holding Refs sees go by itself.
    std::uint64_t taggings() const { return taggings_; }
    // The objects that hold a Canvas, in creation order, active or not (until freed at the end of
    // the frame, destroyed ones too): what the UI walks from, without a search of the scene.
    const std::vector<GameObject*>& canvasHolders() const { return canvasHolders_; }
    GameObject* findByName(std::string_view name) const;
    // The active object tagged "MainCamera".
    GameObject* mainCamera() const;
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
    // The objects without a parent, in creation order: where a walk of the scene starts, without
    // passing over every part of a tall tower.
    const std::vector<GameObject*>& roots() const { return roots_; }

    // Scenes: build functions by build index and name.
    void addScene(std::string name, std::function<void(Engine&)> build);
    // Loads take effect at the end of the frame; persistent objects stay.
    void loadScene(int buildIndex);
    void loadScene(std::string_view name);
    // Builds a scene at once (start-up and tests, outside a frame).
    void loadSceneNow(int buildIndex);
    int sceneIndex() const { return sceneIndex_; }
    const std::string& sceneName() const;
    int sceneLoads() const { return sceneLoads_; }

    // The frame loop. Game time runs at the time scale: at 0 the game stands still (no fixed
    // ticks, routines wait, per-frame ticks see a zero step) while the UI still answers.
    void step(float frameDt);
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    // Frame time as it passed, whatever the time scale.
    double unscaledTime() const { return unscaledTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    float timeScale() const { return timeScale_; }

    // The game asks to end the program (the back key on its main menu); the loop that drives
    // the engine stops after the frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    long frameCount() const { return frameCount_; }
    long fixedStepCount() const { return fixedSteps_; }

    // Runs every frame right after the per-frame ticks: where the UI answers the pointer, so that
    // a press a backend made before the frame and one a bot made during it both reach a button.
    void setUiStep(std::function<void()> step) { uiStep_ = std::move(step); }

    // Timed routines.
    void startRoutine(Component& owner, Routine routine);
    // A component whose fixed tick said it had nothing to do gets fixed ticks again, from the
    // next fixed tick on.
    void resumeFixedTicks(Component& c);
    int routineCount() const;

    Resources& resources() { return resources_; }
    const Resources& resources() const { return resources_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    Clock& clock() { return clock_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    CollisionWorld& collisions() { return collisions_; }

    AudioSettings& audio() { return audio_; }
    const AudioSettings& audio() const { return audio_; }

    // Sounds asked for since the audio backend last took them: a clip by name, played faster and
    // higher by `pitch` (2 is an octave up) at `volume` (1 is the clip as made).
    struct SoundEvent {
        std::string clip;
        float pitch = 1.0f;
        float volume = 1.0f;
    };
    std::vector<SoundEvent>& soundEvents() { return soundEvents_; }
    void playSound(const std::string& clip, float pitch = 1.0f, float volume = 1.0f);
    // The looping music the backend should be playing: a clip name, or empty for none.
    void setMusic(std::string clip) { music_ = std::move(clip); }
    const std::string& music() const { return music_; }

private:
    friend class GameObject;
    friend class Tag;

    struct RoutineEntry {
        Routine::Handle handle;
        Component* owner;
    };
    struct Scene {
        std::string name;
        std::function<void(Engine&)> build;
    };

    void componentAttached(Component& c);
    void noteUiPart(GameObject& owner, Component& c);
    // The object's tag changed from `old`.
    void retagged(GameObject& obj, std::string_view old);
    void objectActivated(GameObject& obj);
    // The object gained a parent, or lost the one it had.
    void leftRoots(GameObject& obj);
    void becameRoot(GameObject& obj);
    void beginBuild() { ++buildDepth_; }
    void endBuild();
    void create(Component& c);

    void runStarts();
    void runFixedStep();
    void runUpdates(float dt);
    void runRoutines();
    void endOfFrame();
    void freeTree(GameObject& obj);
    void freeTrees(std::span<GameObject* const> roots);
    void buildScene(int index);

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    // Tagged objects by tag, and the objects holding a canvas; each list in creation order.
    std::map<std::string, std::vector<GameObject*>, std::less<>> tagged_;
    std::uint64_t taggings_ = 0;
    std::vector<GameObject*> canvasHolders_;
    std::unordered_map<const std::type_info*, std::uint8_t> uiKinds_;
    // Components with fixed ticks and with per-frame ticks. One whose tick turns out to be the
    // default that does nothing leaves its list.
    std::vector<Component*> fixedTicking_;
    std::vector<Component*> frameTicking_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingCreate_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<RoutineEntry> routines_;
    std::vector<Scene> scenes_;
    std::vector<SoundEvent> soundEvents_;
    std::string music_;
    std::function<void()> uiStep_;

    Resources resources_;
    Random random_;
    Input input_;
    Clock clock_;
    MainThreadQueue mainThread_;
    CollisionWorld collisions_;
    AudioSettings audio_;

    int buildDepth_ = 0;
    int sceneIndex_ = -1;
    int pendingScene_ = -1;
    int sceneLoads_ = 0;
    bool componentsDirty_ = false;
    double time_ = 0.0;
    double accumulator_ = 0.0;
    float deltaTime_ = 0.0f;
    double unscaledTime_ = 0.0;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    bool quitRequested_ = false;
    long frameCount_ = 0;
    long fixedSteps_ = 0;
    std::uint64_t objectsMade_ = 0;
};

}  // namespace engine
