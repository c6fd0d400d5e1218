#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The five one-time challenges. Each unlocks when the level reached or the best endless score
// comes to its threshold, and pays once when claimed; the claims are the ids kept in the
// challenges record. The panel has no counters of its own: UpdateGUI reads the progress anew.
class ChallengeManager : public engine::Component {
public:
    engine::ObjectRef chl1, chl2, chl3, chl4, chl5;
    engine::ObjectRef cmchl1, cmchl2, cmchl3, cmchl4, cmchl5;
    // Each row's progress line ("Level 3 / 6"), shown while the challenge is locked.
    std::array<engine::Ref<engine::TextLabel>, 5> progressText;

    enum class Progress { LevelIndex, EndlessScore };
    enum class Reward { Coins, RandomItem };
    struct Challenge {
        const char* id;
        Progress progress;
        int threshold;  // the level index, or the score, that unlocks it
        Reward reward;
        int coins;  // with Reward::Coins
    };
    static constexpr std::array<Challenge, 5> kChallenges{{
        {"chl1", Progress::LevelIndex, 5, Reward::Coins, 250},
        {"chl2", Progress::LevelIndex, 10, Reward::Coins, 500},
        {"chl3", Progress::LevelIndex, 20, Reward::RandomItem, 0},
        {"chl4", Progress::EndlessScore, 250, Reward::Coins, 250},
        {"chl5", Progress::EndlessScore, 500, Reward::RandomItem, 0},
    }};

    void onStart() override;

    void UpdateGUI();
    // Records the claim, saves it, logs it, then pays: coins, or a random store item.
    void ClaimReward(const std::string& name);

    static bool IsUnlocked(const Challenge& challenge);
    static bool IsClaimed(std::string_view id);
    // What the panel's row says unlocks the challenge and what it pays.
    static std::string Describe(const Challenge& challenge);
    static std::string DescribeReward(const Challenge& challenge);
    // How far the player is toward a locked challenge: "Level 3 / 6", "Score 120 / 250".
    static std::string DescribeProgress(const Challenge& challenge);

private:
    const engine::ObjectRef& claimControl(std::size_t i) const;
    const engine::ObjectRef& claimedMark(std::size_t i) const;
};
