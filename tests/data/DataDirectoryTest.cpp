#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data/DataDirectory.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the object.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    ~Env() {
        if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
    }
private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(DataDirectory, FlagThenXdgThenHome) {
    struct Case {
        const char* flag;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/saves", "/xdg", "/home/p", "/saves"},
        {"", "/xdg", "/home/p", "/xdg/ringhop"},
        {"", "relative/xdg", "/home/p", "/home/p/.local/share/ringhop"},  // XDG ignores relative paths
        {"", "", "/home/p", "/home/p/.local/share/ringhop"},
        {"", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        Env xdg("XDG_DATA_HOME", c.xdg);
        Env home("HOME", c.home);
        EXPECT_EQ(chooseDataDirectory(c.flag), c.expected) << c.flag << " " << (c.xdg ? c.xdg : "-");
    }
}

TEST(DataDirectory, CreatesMissingDirectoriesAndRefusesUnusableOnes) {
    const fs::path base = fs::temp_directory_path() / ("ringhop-datadir-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::string error;
    const std::optional<std::string> made = ensureDataDirectory((base / "a" / "b").string() + "/", error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(*made, (base / "a" / "b").string());  // no trailing separator: file names bring theirs
    EXPECT_TRUE(fs::is_directory(*made));
    EXPECT_TRUE(fs::is_empty(*made));  // the write probe is gone

    std::ofstream(base / "file") << "x";
    EXPECT_FALSE(ensureDataDirectory((base / "file").string(), error));
    EXPECT_NE(error.find((base / "file").string()), std::string::npos) << error;
    EXPECT_FALSE(ensureDataDirectory((base / "file" / "sub").string(), error));
    EXPECT_FALSE(ensureDataDirectory("", error));
    EXPECT_NE(error.find("--data-dir"), std::string::npos);
    fs::remove_all(base);
}
