#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

namespace velabrin::testing {

// An empty folder of the running GoogleTest test's own, named after it and the process, so that
// tests run side by side (ctest -j) never share one.
inline std::filesystem::path FreshTestFolder(const std::string &prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         (prefix + "_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A test that works in a fresh folder of its own, named after the test, and that keeps the folder
// after a failure, so that what the test left there can be looked at.
class FolderTest : public ::testing::Test {
protected:
    explicit FolderTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override { m_folder = FreshTestFolder(m_prefix); }
    void TearDown() override {
        if (!m_folder.empty() && !HasFailure())
            std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;

private:
    std::string m_prefix;
};

// `text` with the first `from` in it replaced by `to`: a fault planted in a copy of a real file.
// Should the file no longer hold `from`, the test fails rather than plant nothing.
inline std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no longer there:\n" << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace velabrin::testing
