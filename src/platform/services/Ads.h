#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class MainThreadQueue;
}

namespace services {

enum class BannerPosition { Top, Bottom };

// A banner's size in the package's units (density-independent points on a phone).
struct BannerSize {
    int width = 320;
    int height = 50;

    // The size every ad network fills: 320 x 50.
    static constexpr BannerSize standard() { return {320, 50}; }
    bool operator==(const BannerSize&) const = default;
};

// How a desktop or test package fills its ads: always, never (no fill), or with every rewarded
// ad reported skipped.
enum class AdFill { Fill, NoFill, Skip };

// A rewarded ad's outcome as the package reports it: the network that served it and the
// placement it was shown at.
using RewardedAdHandler = std::function<void(const std::string& network, const std::string& location)>;

// The advertising package: a banner, interstitials and rewarded ads. A phone build puts an ad
// network's package behind this; the desktop shows house ads.
//
// Rewarded outcomes reach their subscribers on the main thread, through the engine's queue,
// whatever thread the package reports them on.
class Ads {
public:
    virtual ~Ads();
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    virtual bool isInitialized() const = 0;
    virtual void initialize() = 0;

    virtual bool isInterstitialReady() const = 0;
    virtual void showInterstitial() = 0;

    virtual bool isRewardedReady() const = 0;
    virtual void showRewarded() = 0;

    // An interstitial or rewarded ad covers the game from its show until it closes. On a phone
    // the network's screen takes over the app; the game holds a run in play meanwhile.
    virtual bool isShowingFullScreen() const = 0;
    // The back key while such an ad is up: it closes the ad where the ad's own close control
    // would (a rewarded ad closed early pays nothing), and otherwise does nothing. The game
    // underneath never sees that key.
    virtual void closeByBack() {}

    // Shows the banner and keeps it up for the rest of the launch.
    virtual void showBanner(BannerPosition position, BannerSize size) = 0;

    // Subscriptions last until unsubscribed (by the returned id) or until the package goes.
    int subscribeRewardedCompleted(RewardedAdHandler handler);
    int subscribeRewardedSkipped(RewardedAdHandler handler);
    void unsubscribe(int id);

protected:
    explicit Ads(engine::MainThreadQueue& mainThread);

    // Safe from any thread: the subscribers run when the main thread next drains its queue.
    void reportCompleted(std::string network, std::string location);
    void reportSkipped(std::string network, std::string location);

private:
    struct Subscriber {
        int id;
        bool completed;  // else skipped
        RewardedAdHandler handler;
    };
    struct Subscribers {
        std::vector<Subscriber> list;
        int nextId = 1;
    };

    int subscribe(bool completed, RewardedAdHandler handler);
    void report(bool completed, std::string network, std::string location);

    engine::MainThreadQueue& mainThread_;
    // Shared with the work posted to the queue, which finds it gone if the package was
    // destroyed first.
    std::shared_ptr<Subscribers> subscribers_;
};

}  // namespace services
