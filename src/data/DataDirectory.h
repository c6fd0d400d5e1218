#pragma once

#include <optional>
#include <string>

// Where the save files live: the --data-dir value when given, else $XDG_DATA_HOME/ringhop, else
// $HOME/.local/share/ringhop. Empty when none of these can be formed.
std::string chooseDataDirectory(const std::string& dataDirFlag);

// Creates the directory (and its parents) if missing and proves it writable by making and
// removing a file in it. Returns the directory without a trailing separator, ready to have the
// save file names ("/ccs_test_v1.dat") appended; on failure nothing and a message for the user.
std::optional<std::string> ensureDataDirectory(const std::string& dir, std::string& error);
