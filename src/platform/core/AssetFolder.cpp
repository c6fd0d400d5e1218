/*
 * Locates the game's data files: a folder given to useAssetFolder wins, otherwise the path is
 * worked out from the running executable through Linux's /proc.
 */
#include "platform/core/AssetFolder.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

std::optional<std::string>& namedFolder() {
    static std::optional<std::string> folder;
    return folder;
}

}  // namespace

void useAssetFolder(std::string folder) { namedFolder() = std::move(folder); }

std::optional<std::string> assetFolder() {
    if (namedFolder()) return namedFolder();
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    // An executable at /opt/game/bin/app gives /opt/game/share/ringhop.
    const std::filesystem::path folder = exe.parent_path().parent_path() / "share" / "ringhop";
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder.string();
}

std::string assetPath(const std::string& name) {
    if (namedFolder()) return *namedFolder() + "/" + name;
    // Searched once and kept, even when nothing was found; a folder named later still wins above.
    static const std::optional<std::string> folder = assetFolder();
    return folder ? *folder + "/" + name : name;
}

}  // namespace engine
