/*
 * Simulates a file system in memory, keeping two views of it: the live one that calls see at once,
 * and the durable one a power cut falls back to. File contents live in inodes apart from names, so
 * flushing bytes and flushing names are separate steps, and a save survives for certain only after
 * both. Each change of a name goes to the live map and to a pending list, which a folder flush
 * empties. The cut replays part of that list over the durable names and then settles each file's
 * bytes. One mutex guards all of it, so a writer thread can be cut between any two calls.
 */
#pragma once

// A disk that forgets, at a power cut, whatever was not flushed: file bytes not synced come back
// as they were, as zeros or as written, and names changed since the folder was last flushed come
// back as any prefix of those changes (a journal commits them in order, at times of its own).

#include <cerrno>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/files/SafeFile.h"

class PowerCutDisk final : public safefile::Disk {
public:
    explicit PowerCutDisk(unsigned seed) : random_(seed) {}

    // What the files hold when the power comes back; the disk is dead from then on.
    std::map<std::string, std::vector<uint8_t>> cut() {
        // Holding the lock puts the cut wholly before or after another thread's call. A second cut
        // would draw again and could give a different image.
        std::lock_guard lock(mutex_);
        dead_ = true;
        std::map<std::string, int> names = durableNames_;
        // With three changes pending this gives 0 to 3, so none or all of them may land.
        const size_t landed = pending_.empty() ? 0 : random_() % (pending_.size() + 1);
        for (size_t i = 0; i < landed; ++i) apply(names, pending_[i]);
        std::map<std::string, std::vector<uint8_t>> image;
        for (const auto& [name, inode] : names) {
            const Inode& node = inodes_.at(inode);
            // Flushed files skip the draw and always come back intact, as does an empty file that
            // was never synced.
            if (node.data == node.synced) {
                image[name] = node.synced;
                continue;
            }
            switch (random_() % 3) {
                case 0:
                    image[name] = node.synced;
                    break;
                case 1:
                    // Zeros cover the full written length, including bytes an earlier sync had
                    // made durable.
                    image[name] = std::vector<uint8_t>(node.data.size(), 0);
                    break;
                default:
                    image[name] = node.data;
                    break;
            }
        }
        return image;
    }

    // The contents synced for a file (as its fresh copy "<path>.new"), oldest first.
    std::vector<std::vector<uint8_t>> synced(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = syncedFor_.find(path);
        return it == syncedFor_.end() ? std::vector<std::vector<uint8_t>>() : it->second;
    }

    int create(const std::string& path) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail<int>(-1);
        // Creating over an existing name makes a new inode and leaves the old one alone, since the
        // durable names may still point to it.
        const int inode = nextInode_++;
        inodes_[inode].name = path;
        const Op op{Op::Create, path, {}, inode};
        apply(names_, op);
        pending_.push_back(op);
        const int handle = nextHandle_++;
        handles_[handle] = inode;
        return handle;
    }

    bool write(int handle, std::span<const uint8_t> bytes) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail(false);
        std::vector<uint8_t>& data = inodes_.at(handles_.at(handle)).data;
        data.insert(data.end(), bytes.begin(), bytes.end());
        return true;
    }

    bool syncData(int handle) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail(false);
        Inode& node = inodes_.at(handles_.at(handle));
        node.synced = node.data;
        // The name is the one given at creation, so the contents are filed under the final path
        // even before the rename: "/x/a.dat.new" counts for "/x/a.dat".
        std::string target = node.name;
        if (target.ends_with(".new")) target.resize(target.size() - 4);
        syncedFor_[target].push_back(node.data);
        return true;
    }

    bool close(int handle) override {
        std::lock_guard lock(mutex_);
        handles_.erase(handle);
        // The handle is released even on a dead disk, but the caller is still told of the failure.
        return !dead_ || fail(false);
    }

    bool exchange(const std::string& from, const std::string& to) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail(false);
        if (!names_.contains(from) || !names_.contains(to)) {
            errno = ENOENT;
            return false;
        }
        const Op op{Op::Exchange, from, to, 0};
        apply(names_, op);
        pending_.push_back(op);
        return true;
    }

    bool rename(const std::string& from, const std::string& to) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail(false);
        if (!names_.contains(from)) {
            errno = ENOENT;
            return false;
        }
        const Op op{Op::Rename, from, to, 0};
        apply(names_, op);
        pending_.push_back(op);
        return true;
    }

    bool remove(const std::string& path) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail(false);
        if (!names_.contains(path)) {
            errno = ENOENT;
            return false;
        }
        const Op op{Op::Remove, path, {}, 0};
        apply(names_, op);
        pending_.push_back(op);
        return true;
    }

    bool syncFolder(const std::string&) override {
        std::lock_guard lock(mutex_);
        if (dead_) return fail(false);
        // The folder argument is ignored: names in every folder become durable together. File
        // bytes are untouched, so a name can be durable while its contents are not.
        durableNames_ = names_;
        pending_.clear();
        return true;
    }

    safefile::Kind kind(const std::string& path) override {
        std::lock_guard lock(mutex_);
        return names_.contains(path) ? safefile::Kind::Regular : safefile::Kind::Missing;
    }

    safefile::ReadStatus read(const std::string& path, std::vector<uint8_t>& bytes, std::string&, size_t) override {
        std::lock_guard lock(mutex_);
        const auto it = names_.find(path);
        if (it == names_.end()) return safefile::ReadStatus::Missing;
        bytes = inodes_.at(it->second).data;
        return safefile::ReadStatus::Read;
    }

    std::vector<std::string> list(const std::string& folder) override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& [name, inode] : names_) {
            // The added slash keeps "/cut1" from matching "/cut10/a". Names in deeper folders are
            // listed too, as "sub/a".
            if (name.starts_with(folder + "/")) out.push_back(name.substr(folder.size() + 1));
        }
        return out;
    }

private:
    struct Inode {
        std::string name;  // the name it was made under
        std::vector<uint8_t> data;
        std::vector<uint8_t> synced;
    };
    struct Op {
        enum Kind { Create, Exchange, Rename, Remove } kind;
        std::string a, b;
        int inode;
    };

    // Shared by live calls and the cut's replay, so both follow the same rules. Replay starts from
    // the last flushed names and keeps the order, so each change finds the names it found when it
    // was made.
    static void apply(std::map<std::string, int>& names, const Op& op) {
        switch (op.kind) {
            case Op::Create:
                names[op.a] = op.inode;
                break;
            case Op::Exchange:
                if (names.contains(op.a) && names.contains(op.b)) std::swap(names[op.a], names[op.b]);
                break;
            case Op::Rename:
                if (names.contains(op.a)) {
                    names[op.b] = names[op.a];
                    names.erase(op.a);
                }
                break;
            case Op::Remove:
                names.erase(op.a);
                break;
        }
    }

    template <class R>
    static R fail(R value) {
        errno = EIO;
        return value;
    }

    mutable std::mutex mutex_;
    std::mt19937 random_;
    bool dead_ = false;
    int nextInode_ = 1;
    int nextHandle_ = 3;
    // Entries are never erased, so an inode number held by either name map can be looked up.
    std::map<int, Inode> inodes_;
    std::map<int, int> handles_;
    std::map<std::string, int> names_;
    std::map<std::string, int> durableNames_;
    std::vector<Op> pending_;
    std::map<std::string, std::vector<std::vector<uint8_t>>> syncedFor_;
};
