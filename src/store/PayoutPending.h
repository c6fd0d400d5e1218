#pragma once

#include <string>

#include "platform/core/Component.h"

// Coins a run has earned and the wallet does not hold yet, kept in "payout.pending" beside the
// saves. A won level is saved as advanced before its coins are counted into the wallet one by one,
// and a process can end at any moment of that count: the record is written before the advance,
// so after a quit, a kill or a power cut the next start pays what is still owed.
//
// The record holds the coins owed and the wallet's balance when it was written. What is still
// owed at the next start is that balance plus the coins, less the balance the wallet file holds
// then: coins counted before the end are not paid again, and coins counted but never written are
// paid again. The six save files stay as they are.
//
// It also holds what the run's end saves beside its coins (the level advanced to, the VS win
// counted, the new best score): a process ended between the record and that save would otherwise
// leave the coins without the progress they were paid for, so the next start saves it too.
struct PayoutProgress {
    int levelId = -1;  // -1: none of that kind
    int vswin = -1;
    int endlessBest = -1;
};

class PayoutPending {
public:
    static constexpr const char* kFileName = "/payout.pending";

    // Reads the record left in root_path and pays what it still owes into the wallet, which must be
    // open. Called once the registry's stores are open, at every launch.
    static void Open(const std::string& root_path);

    // The coins the ended run still owes, all told (what is owed already included). Written before
    // the save that ends the run, so that no save marks a run as over without its coins.
    static void Owe(int owed, PayoutProgress progress = {});

    // Nothing is owed any more: once the wallet's file holds every coin, the record says so.
    static void Settled();

    // The coins the record says are owed, 0 when none; for tests and the log.
    static int Owed();

    // What the record's text says: "owed N" and "wallet B" lines, then any of "level L",
    // "vswin W" and "best S" in that order. False for anything else.
    static bool Parse(const std::string& text, int& owed, long long& wallet, PayoutProgress* progress = nullptr);

    static void ResetForTests();
};

// Beside the registry, after it: once the registry's stores are open, pays what the last launch
// still owed.
class PayoutPendingOpener : public engine::Component {
public:
    bool ticks() const override { return false; }
    void onCreate() override;
};
