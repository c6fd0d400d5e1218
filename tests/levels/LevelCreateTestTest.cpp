/*
 * Runs the LevelCreateTest component in a real engine and compares what it logs with what it
 * appends to its two files. One case makes two runs into the same folder and reads the result back
 * as level text; the other points the tool at a folder that does not exist.
 */
#include "levels/LevelCreateTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TempFolder.h"
#include "levels/LevelText.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LevelCreateTest, OnSceneStartLogsAndAppendsOneBatchPerStart) {
    TempFolder folder("create-test");
    engine::LogCapture log;
    for (int run = 1; run <= 2; ++run) {
        // A new engine for each pass gives a new scene start, while the log and the folder outlive
        // it, so the second pass adds to the first one's output.
        engine::Engine e;
        auto& tool = e.createObject("LevelCreateTest").addComponent<LevelCreateTest>();
        tool.outputFolder = folder.path();
        EXPECT_EQ(log.lines().size(), 2u * (run - 1)) << "nothing before scene start";
        e.step(engine::Engine::fixedDeltaTime);
        e.step(engine::Engine::fixedDeltaTime);  // later frames add nothing
        ASSERT_EQ(log.lines().size(), 2u * run);
    }

    // Bare first, then annotated, and each file holds what was logged, once per run.
    const std::string bare1 = log.lines()[0].text, annotated1 = log.lines()[1].text;
    // Indexes up to 3 are in range because the loop's last assertion ended the test unless four
    // lines were logged.
    const std::string bare2 = log.lines()[2].text, annotated2 = log.lines()[3].text;
    EXPECT_EQ(annotated1.rfind("n:", 0), 0u);
    // The second argument of substr is a length: the annotated text after the bar is cut to the
    // length of the first bare line, so this compares the batch's first level only.
    EXPECT_EQ(annotated1.substr(annotated1.find('|') + 1, bare1.find('\n')), bare1.substr(0, bare1.find('\n')));
    EXPECT_EQ(fileText(folder.path() / "output_s"), bare1 + "\n" + bare2 + "\n");
    EXPECT_EQ(fileText(folder.path() / "output_s2"), annotated1 + "\n" + annotated2 + "\n");
    const LevelText text = readLevelFile(folder.path() / "output_s");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.levels.size(), 400u);
}

TEST(LevelCreateTest, UnwritableFolderIsLoggedAsAnError) {
    TempFolder folder("create-test-bad");
    engine::LogCapture log;
    engine::Engine e;
    auto& tool = e.createObject("LevelCreateTest").addComponent<LevelCreateTest>();
    tool.outputFolder = folder.path() / "missing";
    e.step(engine::Engine::fixedDeltaTime);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("cannot open for appending"));
}

}  // namespace
