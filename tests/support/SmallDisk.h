#pragma once

// A disk of a set size for the tests of what happens when it fills: a tmpfs mounted with a size
// limit. Mounting needs root (CI runs as root); elsewhere mounted() is false and the test skips.

#include <sys/statvfs.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
        std::filesystem::create_directories(at_);
        if (::geteuid() != 0) return;
        mounted_ = run("mount -t tmpfs -o size=" + size + ",mode=0755 tmpfs " + at_.string()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) run("umount " + at_.string());
        std::error_code ec;
        std::filesystem::remove_all(at_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return at_; }

    std::uint64_t freeBytes() const {
        struct statvfs info {};
        if (::statvfs(at_.c_str(), &info) != 0) return 0;
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }

    // Takes space until only about `left` bytes are free (less when left is 0: a full disk).
    void fillLeaving(std::uint64_t left) const {
        std::ofstream out(at_ / "filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        while (freeBytes() > left && out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    }

private:
    static int run(const std::string& command) {
        return std::system(("PATH=\"$PATH:/sbin:/usr/sbin\" " + command + " >/dev/null 2>&1").c_str());
    }

    std::filesystem::path at_;
    bool mounted_ = false;
};
