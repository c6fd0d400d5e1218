// The save queue: the newest bytes of a burst are what reach the file, in few writes; a flush
// waits for them; a path that fails is named until it takes a write again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "platform/services/SaveQueue.h"

namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class SaveQueueTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ringhop-queue-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(GetParam()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (GetParam()) {
            queue_ = std::make_unique<services::ThreadedSaveQueue>();
        } else {
            queue_ = std::make_unique<services::DirectSaveQueue>();
        }
    }
    void TearDown() override {
        queue_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<services::SaveQueue> queue_;
};

}  // namespace

TEST_P(SaveQueueTest, TheNewestBytesOfABurstReachTheFile) {
    const std::string a = (dir_ / "a.dat").string();
    const std::string b = (dir_ / "b.dat").string();
    for (int i = 0; i <= 500; ++i) {
        queue_->put(a, bytes("coin " + std::to_string(i)));
        if (i % 100 == 0) queue_->put(b, bytes(std::string(static_cast<size_t>(600 - i), 'b')));  // shrinking
    }
    queue_->flush();
    EXPECT_EQ(text(a), "coin 500");
    EXPECT_EQ(text(b), std::string(100, 'b'));
    if (GetParam()) {
        EXPECT_LE(queue_->writes(), 6u);  // the burst gathered, not 507 writes
    } else {
        EXPECT_EQ(queue_->writes(), 507u);  // every put, at once
    }
    EXPECT_TRUE(queue_->problems().empty());
}

TEST_P(SaveQueueTest, AFailingPathIsNamedUntilItTakesAWriteAgain) {
    const std::string good = (dir_ / "good.dat").string();
    const std::string blocked = (dir_ / "blocked.dat").string();
    fs::create_directories(dir_ / "blocked.dat" / "in the way");
    queue_->put(good, bytes("fine"));
    queue_->put(blocked, bytes("lost?"));
    queue_->flush();
    EXPECT_TRUE(queue_->problem(good).empty());
    EXPECT_NE(queue_->problem(blocked).find("folder"), std::string::npos) << queue_->problem(blocked);
    ASSERT_EQ(queue_->problems().size(), 1u);
    EXPECT_EQ(queue_->problems()[0].path, blocked);

    fs::remove_all(dir_ / "blocked.dat");
    queue_->put(blocked, bytes("now"));
    queue_->flush();
    EXPECT_TRUE(queue_->problems().empty());
    EXPECT_EQ(text(blocked), "now");
}

TEST_P(SaveQueueTest, WhatIsLeftIsWrittenWhenTheQueueGoes) {
    const std::string a = (dir_ / "a.dat").string();
    queue_->put(a, bytes("last words"));
    queue_.reset();
    EXPECT_EQ(text(a), "last words");
}

INSTANTIATE_TEST_SUITE_P(BothQueues, SaveQueueTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "threaded" : "direct"; });
