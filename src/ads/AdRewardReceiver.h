#pragma once

// What the run controller (on the main camera) offers the ad manager: the rewards of the ads a
// player watches at a run's end. The run controller implements it, so the ad manager needs
// nothing else of the run.
class AdRewardReceiver {
public:
    // A rewarded ad of type "continue" has completed: the run resumes from its last landing.
    virtual void ContinueCallBack() = 0;
    // A rewarded ad of type "coin" has completed: a won run's payout is tripled.
    virtual void CoinBoostCallBack() = 0;

protected:
    ~AdRewardReceiver() = default;
};
