#include "store/PayoutPending.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "platform/core/Log.h"
#include "platform/files/SafeFile.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"
#include "store/CoinManager.h"

namespace {

// Two short lines; anything much longer is not ours.
constexpr std::size_t kMaxRecordSize = 4096;

std::string path_;
bool open_ = false;  // the record may be written: it was read, or there was none
int owed_ = 0;

long long balance() { return LocalDBManager::coinStore->store->coin; }

// after: a file whose saves so far must be on the disk before the record is.
void write(int owed, const PayoutProgress& progress = {}, const std::string& after = {}) {
    std::string text = "owed " + std::to_string(owed) + "\nwallet " + std::to_string(balance()) + "\n";
    if (progress.levelId >= 0) text += "level " + std::to_string(progress.levelId) + "\n";
    if (progress.vswin >= 0) text += "vswin " + std::to_string(progress.vswin) + "\n";
    if (progress.endlessBest >= 0) text += "best " + std::to_string(progress.endlessBest) + "\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (after.empty()) {
        services::Locator::saves().put(path_, std::move(bytes));
    } else {
        services::Locator::saves().putAfter(path_, std::move(bytes), after);
    }
    owed_ = owed;
}

// The progress the record was written with, where the saves lack it: their own save of it did not
// reach the disk before the process ended.
void saveProgress(const PayoutProgress& p) {
    LastLevel& last = *LocalDBManager::lastLevel->store;
    bool lastChanged = false;
    if (p.levelId > last.levelId) {
        last.levelId = p.levelId;
        lastChanged = true;
    }
    if (p.endlessBest > last.endlessScore) {
        last.endlessScore = p.endlessBest;
        lastChanged = true;
    }
    if (lastChanged) LocalDBManager::lastLevel->SaveData();
    VSStat& tally = *LocalDBManager::vsStat->store;
    const bool tallyChanged = p.vswin > tally.vswin;
    if (tallyChanged) {
        tally.vswin = p.vswin;
        LocalDBManager::vsStat->SaveData();
    }
    if (lastChanged || tallyChanged) engine::Log::info("saved the progress of a run that ended before it was saved");
}

bool number(std::string_view text, long long& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end;
}

// "NAME VALUE" with its newline, taken from the front of text.
bool field(std::string_view& text, std::string_view name, long long& value) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ') return false;
    if (!number(line.substr(name.size() + 1), value)) return false;
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    return true;
}

}  // namespace

bool PayoutPending::Parse(const std::string& text, int& owed, long long& wallet, PayoutProgress* progress) {
    std::string_view rest = text;
    long long coins = 0;
    if (!field(rest, "owed", coins) || !field(rest, "wallet", wallet)) return false;
    if (coins < 0 || coins > INT32_MAX) return false;
    PayoutProgress p;
    long long v = 0;
    const std::pair<const char*, int*> optional[] = {
        {"level", &p.levelId}, {"vswin", &p.vswin}, {"best", &p.endlessBest}};
    for (const auto& [name, into] : optional) {
        if (!field(rest, name, v)) continue;
        if (v < 0 || v > INT32_MAX) return false;
        *into = static_cast<int>(v);
    }
    if (!rest.empty()) return false;
    owed = static_cast<int>(coins);
    if (progress) *progress = p;
    return true;
}

void PayoutPending::Open(const std::string& root_path) {
    path_ = root_path + kFileName;
    open_ = false;
    owed_ = 0;
    services::Locator::saves().flush();  // what was last written, not what was there before
    std::vector<uint8_t> bytes;
    std::string error;
    switch (safefile::readWhole(path_, bytes, error, kMaxRecordSize)) {
        case safefile::ReadStatus::Missing:
            open_ = true;
            return;
        case safefile::ReadStatus::Unreadable:
            // Whatever it owes stays owed: it is never written over, and read again at the next start.
            engine::Log::error(error + "; the coins it may owe are not paid, and it is left as it is");
            return;
        case safefile::ReadStatus::Failed:
        case safefile::ReadStatus::Read:
            break;
    }
    int owed = 0;
    long long wallet = 0;
    PayoutProgress progress;
    if (!error.empty() || !Parse(std::string(bytes.begin(), bytes.end()), owed, wallet, &progress)) {
        std::string moveError;
        const std::optional<std::string> kept = safefile::moveAside(path_, moveError);
        engine::Log::error(path_ + ": not a record of coins owed" + (error.empty() ? "" : " (" + error + ")") +
                           (kept ? "; kept as " + *kept : "; could not move it aside (" + moveError + ")") +
                           ", nothing paid");
        open_ = kept.has_value();
        return;
    }
    open_ = true;
    if (owed == 0) return;
    // Coins counted before the process ended are in the wallet's file already; the record vouches
    // only for its own coins, never for more.
    const long long left = std::clamp(wallet + owed - balance(), 0LL, static_cast<long long>(owed));
    owed_ = owed;
    if (left > 0) {
        CoinManager::AddCoin(static_cast<int>(left));
        engine::Log::info("paid " + std::to_string(left) +
                          " coins still owed by a run that ended before they were counted");
    }
    saveProgress(progress);
    Settled();
}

void PayoutPending::Owe(int owed, PayoutProgress progress) {
    if (!open_) return;
    if (owed <= 0) {
        Settled();
        return;
    }
    write(owed, progress);
}

void PayoutPending::Settled() {
    if (!open_ || owed_ == 0) return;
    // The record goes only once the wallet's file holds the coins, and stays as it was when that
    // write fails: a later save of the wallet could otherwise reach the disk after it, and a power
    // cut between the two would lose them. The queue keeps that order without the frame waiting.
    if (!LocalDBManager::coinStore->Writes()) return;
    write(0, {}, LocalDBManager::coinStore->path());
}

int PayoutPending::Owed() { return owed_; }

void PayoutPending::ResetForTests() {
    path_.clear();
    open_ = false;
    owed_ = 0;
}

void PayoutPendingOpener::onCreate() { PayoutPending::Open(LocalDBManager::rootPath); }
