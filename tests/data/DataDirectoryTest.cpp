/*
 * Checks how the save directory is chosen and then made ready for use. The choice depends on a
 * flag and two environment variables, which a small guard object sets for one case and puts back
 * afterwards. Getting the directory ready is tried on real folders below the system's temporary
 * directory, where each test clears its own base folder before and after. Failures come back as an
 * empty result with a text, and the tests look in that text for what the player needs to know.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "data/DataDirectory.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the object.
class Env {
public:
    // The old value is copied into a string before the change, as the pointer from getenv may not
    // survive setenv. A null value removes the variable, while an empty one leaves it set but
    // empty; the cases use both.
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left empty, so later tests find
    // the environment as it was.
    ~Env() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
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
        // Both guards last for one turn of the loop, so no case sees the variables of the one
        // before.
        Env xdg("XDG_DATA_HOME", c.xdg);
        Env home("HOME", c.home);
        EXPECT_EQ(chooseDataDirectory(c.flag), c.expected) << c.flag << " " << (c.xdg ? c.xdg : "-");
    }
}

TEST(DataDirectory, CreatesMissingDirectoriesAndRefusesUnusableOnes) {
    // The process id keeps test runs that go on at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("ringhop-datadir-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::string error;
    // Two levels are missing here, and the trailing slash has to be gone from the result.
    const std::optional<std::string> made = ensureDataDirectory((base / "a" / "b").string() + "/", error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(*made, (base / "a" / "b").string());  // no trailing separator: file names bring theirs
    EXPECT_TRUE(fs::is_directory(*made));
    EXPECT_TRUE(fs::is_empty(*made));  // the write probe is gone

    std::ofstream(base / "file") << "x";
    EXPECT_FALSE(ensureDataDirectory((base / "file").string(), error));
    EXPECT_NE(error.find((base / "file").string()), std::string::npos) << error;
    // A regular file stands in the middle of this path, so no folder can be made below it.
    EXPECT_FALSE(ensureDataDirectory((base / "file" / "sub").string(), error));
    EXPECT_FALSE(ensureDataDirectory("", error));
    EXPECT_NE(error.find("--data-dir"), std::string::npos);
    fs::remove_all(base);
}

TEST(DataDirectory, ASaveFileThatCannotBeReadStopsTheStartWithItsName) {
    const fs::path base = fs::temp_directory_path() / ("ringhop-datadir-saves-" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* message;  // empty: the start goes on
    };
    const std::vector<Case> cases = {
        {"a folder at a save", [](const fs::path& d) { fs::create_directories(d / "vss_test_v1.dat"); },
         "it is a folder"},
        {"a FIFO at a save", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "at_test_v1.dat").c_str(), 0644), 0); },
         "it is a FIFO"},
        {"a dangling link at a save", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "ccs_test_v1.dat"); },
         ""},
        {"damaged bytes (the store deals with those)",
         [](const fs::path& d) { std::ofstream(d / "ccs_test_v1.dat") << "x"; }, ""},
        {"a probe an older build left", [](const fs::path& d) { std::ofstream(d / ".write-test-4242") << ""; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base);
        fs::create_directories(base);
        // A failed ASSERT inside a make function leaves only that function, so the case still goes
        // on from here.
        c.make(base);
        std::string error;
        const std::optional<std::string> dir = ensureDataDirectory(base.string(), error);
        if (*c.message == '\0') {
            EXPECT_TRUE(dir) << error;
        } else {
            EXPECT_FALSE(dir);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_NE(error.find(base.string()), std::string::npos) << error;
        }
        // Holds whether the start goes on or stops: the old probe of the last case is cleared
        // away, and the loop below finds no new one.
        EXPECT_FALSE(fs::exists(base / ".write-test-4242"));
        for (const auto& entry : fs::directory_iterator(base)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".write-test")) << entry.path();
        }
    }
    fs::remove_all(base);
}
