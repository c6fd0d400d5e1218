/*
 * Decides which challenges are unlocked and claimed, shows that on the panel and pays the claims.
 * Nothing is cached here: progress comes from LevelManager and the last-level record, claims from
 * the challenges record, so those records must be loaded before the panel starts. UpdateGUI runs
 * at the start and again after a paid claim, which is how a claimed row changes its look.
 */
#include "screens/ChallengeManager.h"

#include <algorithm>

#include "data/Challenges.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "store/CoinManager.h"
#include "store/StoreResource.h"

void ChallengeManager::onStart() { UpdateGUI(); }

// Maps a row's index to its member, so chl1 belongs to kChallenges[0]. The index must be below 5;
// nothing checks it.
const engine::ObjectRef& ChallengeManager::claimControl(std::size_t i) const {
    const engine::ObjectRef* controls[] = {&chl1, &chl2, &chl3, &chl4, &chl5};
    return *controls[i];
}

const engine::ObjectRef& ChallengeManager::claimedMark(std::size_t i) const {
    const engine::ObjectRef* marks[] = {&cmchl1, &cmchl2, &cmchl3, &cmchl4, &cmchl5};
    return *marks[i];
}

bool ChallengeManager::IsUnlocked(const Challenge& challenge) {
    // The level catalogue knows the level reached once it has read the last-level record.
    LevelManager::Initialize();
    // Thresholds are inclusive and levels count from 0: a threshold of 5 is met at levelId 5,
    // which the player reads as level 6.
    const int value = challenge.progress == Progress::LevelIndex ? LevelManager::levelId
                                                                 : LocalDBManager::lastLevel->store->endlessScore;
    return value >= challenge.threshold;
}

bool ChallengeManager::IsClaimed(std::string_view id) {
    const std::vector<std::string>& claimed = LocalDBManager::challengesStore->store->list;
    return std::find(claimed.begin(), claimed.end(), id) != claimed.end();
}

std::string ChallengeManager::Describe(const Challenge& challenge) {
    // The 1 added turns the level index into the number shown; scores are shown as they are.
    if (challenge.progress == Progress::LevelIndex) return "Reach level " + std::to_string(challenge.threshold + 1);
    return "Score " + std::to_string(challenge.threshold) + " in endless";
}

std::string ChallengeManager::DescribeReward(const Challenge& challenge) {
    if (challenge.reward == Reward::Coins) return std::to_string(challenge.coins) + " coins";
    return "a random ball";
}

std::string ChallengeManager::DescribeProgress(const Challenge& challenge) {
    // Called here as well, so that the text is right even when IsUnlocked hasn't run before it.
    // With levelId 2 and a threshold of 5 it gives "Level 3 / 6".
    LevelManager::Initialize();
    if (challenge.progress == Progress::LevelIndex)
        return "Level " + std::to_string(LevelManager::levelId + 1) + " / " + std::to_string(challenge.threshold + 1);
    return "Score " + std::to_string(LocalDBManager::lastLevel->store->endlessScore) + " / " +
           std::to_string(challenge.threshold);
}

void ChallengeManager::UpdateGUI() {
    for (std::size_t i = 0; i < kChallenges.size(); ++i) {
        const Challenge& challenge = kChallenges[i];
        const bool unlocked = IsUnlocked(challenge);
        // Rows without a progress label are passed over.
        if (engine::TextLabel* progress = progressText[i].get()) {
            progress->enabled = !unlocked;
            progress->text = unlocked ? "" : DescribeProgress(challenge);
        }
        // A locked row keeps its claim control and mark as the scene set them.
        if (!unlocked) continue;
        const bool claimed = IsClaimed(challenge.id);
        if (const engine::ObjectRef& control = claimControl(i))
            if (auto* button = control->getComponent<engine::Button>()) button->interactable = !claimed;
        // The mark is only ever switched on here, as a claim is never taken back.
        if (const engine::ObjectRef& mark = claimedMark(i); mark && claimed) mark->setActive(true);
    }
}

// Expects the id of an unlocked challenge not yet claimed; UpdateGUI switches off the button of a
// claimed one.
void ChallengeManager::ClaimReward(const std::string& name) {
    // Saved before it is paid (saves reach the disk in the order they are made): a claim cut short
    // by a crash can never pay twice. A failed save is reported by its store.
    LocalDBManager::challengesStore->store->list.push_back(name);
    LocalDBManager::challengesStore->SaveData();
    services::Locator::analytics().logEvent("Challenge_Claimed", {{"challenge_name", name}});
    const auto found =
        std::find_if(kChallenges.begin(), kChallenges.end(), [&name](const Challenge& c) { return name == c.id; });
    // An id that isn't in the table pays nothing and leaves the rows as they are.
    if (found == kChallenges.end()) return;
    if (found->reward == Reward::Coins)
        CoinManager::AddCoin(found->coins);
    else
        StoreResource::OwnRandomStoreItem();
    UpdateGUI();
}
