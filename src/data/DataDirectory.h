#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Where the save files live: the --data-dir value when given, else $XDG_DATA_HOME/ringhop, else
// $HOME/.local/share/ringhop. Empty when none of these can be formed.
std::string chooseDataDirectory(const std::string& dataDirFlag);

// The six save files, each with its leading "/".
inline constexpr std::array<std::string_view, 6> kSaveFileNames = {"/ccs_test_v1.dat", "/lls_test_v1.dat",
                                                                   "/vss_test_v1.dat", "/chlngs_test_v1.dat",
                                                                   "/osi_test_v1.dat", "/at_test_v1.dat"};

// Creates the directory (and its parents) if missing and proves it writable without leaving a
// file behind, then checks that every save file in it that exists can be read: one that cannot
// (no permission, a folder or a FIFO in its place) must be put right by the player, as the game
// would otherwise have to write over it. Returns the directory without a trailing separator, ready
// to have the save file names appended; on failure nothing and a message for the user.
std::optional<std::string> ensureDataDirectory(const std::string& dir, std::string& error);

// A hold on a data directory while something works in it: the game holds it shared for as long as
// it runs; an import takes it alone, so it never writes the saves under a running game, nor a game
// starts halfway through an import. Advisory (flock on the folder): it binds only these programs.
class DataDirectoryLock {
public:
    enum class Mode { Shared, Alone };
    DataDirectoryLock() = default;
    ~DataDirectoryLock();
    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    // Takes the hold without waiting. Nothing, with `busy` true, when another holds it in a way
    // that excludes this; nothing with busy false when the folder can't be opened.
    static std::optional<DataDirectoryLock> take(const std::string& dir, Mode mode, bool& busy);

private:
    int fd_ = -1;
};
