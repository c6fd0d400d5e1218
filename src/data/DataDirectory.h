#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Where the save files live: the --data-dir value when given, else $XDG_DATA_HOME/ringhop, else
// $HOME/.local/share/ringhop. Empty when none of these can be formed.
std::string chooseDataDirectory(const std::string& dataDirFlag);

// The six save files, each with its leading "/".
inline constexpr std::array<std::string_view, 6> kSaveFileNames = {
    "/ccs_test_v1.dat", "/lls_test_v1.dat", "/vss_test_v1.dat", "/chlngs_test_v1.dat", "/osi_test_v1.dat", "/at_test_v1.dat"};

// Creates the directory (and its parents) if missing and proves it writable without leaving a
// file behind, then checks that every save file in it that exists can be read: one that cannot
// (no permission, a folder or a FIFO in its place) must be put right by the player, as the game
// would otherwise have to write over it. Returns the directory without a trailing separator, ready
// to have the save file names appended; on failure nothing and a message for the user.
std::optional<std::string> ensureDataDirectory(const std::string& dir, std::string& error);
