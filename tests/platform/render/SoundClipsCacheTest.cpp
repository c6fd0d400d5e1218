// The synthesized clips are kept in the cache folder and read back only when the file is whole and
// of this synthesis; anything else is synthesized over.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/render/SoundClips.h"
#include "platform/render/SoundSynth.h"

namespace fs = std::filesystem;
using namespace engine::render;

namespace {

// Gives back a path where nothing exists yet, so loadClips has to create the folder itself.
fs::path freshFolder() {
    // One folder for each test and process: ctest runs the tests side by side.
    const fs::path dir =
        fs::temp_directory_path() /
        ("ringhop-sound-cache-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
         std::to_string(::getpid()));
    // Process ids come round again, so a run that broke off may have left a folder of the same
    // name.
    fs::remove_all(dir);
    return dir;
}

// The reference the loaded clips are compared with. It is built on the first call and kept, so the
// tests of one process synthesize it once.
const ClipTable& synthesized() {
    static const ClipTable clips = [] {
        ClipTable c;
        for (std::string_view name : kClipNames) c.emplace(std::string(name), synthesizeClip(name));
        return c;
    }();
    return clips;
}

void patch(const fs::path& file, std::uintmax_t at, char byte) {
    // Opening for reading as well as writing keeps the contents; for writing alone the file would
    // be emptied. One byte is replaced and the length stays the same.
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    f.put(byte);
}

}  // namespace

TEST(SoundClipsCache, TheFirstLaunchSynthesizesAndKeepsTheClipsTheNextReadsThemBackTheSame) {
    const fs::path dir = freshFolder();
    // Set to the opposite of what is expected, so a call that never writes the flag fails the
    // check.
    bool fromFile = true;
    const ClipTable first = loadClips(dir.string(), &fromFile);
    EXPECT_FALSE(fromFile);
    EXPECT_EQ(first, synthesized());
    ASSERT_TRUE(fs::exists(clipFilePath(dir.string())));
    const ClipTable second = loadClips(dir.string(), &fromFile);
    EXPECT_TRUE(fromFile);
    EXPECT_EQ(second, synthesized());  // sample for sample
    fs::remove_all(dir);
}

TEST(SoundClipsCache, ADamagedOrForeignFileIsSynthesizedOverAndWrittenAnew) {
    const std::uintmax_t kHeader = 32;  // tag, version, key, checksum, count, reserved
    const struct {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"another tag", [](const fs::path& f) { patch(f, 0, 'X'); }},
        {"another key (another synthesis)", [](const fs::path& f) { patch(f, 8, '\x5a'); }},
        {"a sample changed", [&](const fs::path& f) { patch(f, fs::file_size(f) - 3, '\x11'); }},
        {"the first clip's count changed", [&](const fs::path& f) { patch(f, kHeader, '\x01'); }},
        {"a byte short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
        {"a byte over", [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::app).put('\0'); }},
        {"only the header", [&](const fs::path& f) { fs::resize_file(f, kHeader); }},
        {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }},
        {"a folder in its place",
         [](const fs::path& f) {
             // The folder gets something inside it because an empty one could simply be removed or
             // replaced; this one stays in the way of writing the file.
             fs::remove(f);
             fs::create_directories(f / "inside");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = freshFolder();
        const fs::path file = clipFilePath(dir.string());
        // A first launch writes a good file, so the spoiling below is the only thing wrong with
        // it.
        static_cast<void>(loadClips(dir.string()));
        c.spoil(file);
        bool fromFile = true;
        EXPECT_EQ(loadClips(dir.string(), &fromFile), synthesized());
        EXPECT_FALSE(fromFile);
        // Where the folder still blocks the path, no file can be written, and only the synthesized
        // result above is asked for.
        if (fs::is_regular_file(file)) {
            // Written anew: the launch after reads it.
            EXPECT_EQ(loadClips(dir.string(), &fromFile), synthesized());
            EXPECT_TRUE(fromFile);
        }
        fs::remove_all(dir);
    }
}

TEST(SoundClipsCache, WithoutAFolderOrOneThatCannotBeWrittenTheClipsAreSynthesized) {
    const fs::path dir = freshFolder();
    fs::create_directories(dir);
    // A plain file stands where a parent folder would be needed, so creating "below" fails
    // whatever rights the user has; taking away write permission wouldn't stop root.
    std::ofstream(dir / "plain") << "x";
    for (const std::string& folder : {std::string(), (dir / "plain" / "below").string()}) {
        SCOPED_TRACE(folder);
        bool fromFile = true;
        EXPECT_EQ(loadClips(folder, &fromFile), synthesized());
        EXPECT_FALSE(fromFile);
    }
    fs::remove_all(dir);
}
