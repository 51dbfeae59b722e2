#pragma once

#include "bmp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace velabrin::testing {

// For tests that build a demo firmware and run it on a simulator: a fresh folder for each test,
// named after it, left in place when the test fails so that what the tools wrote can be read.
class FirmwareFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("velabrin_" + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        if (!HasFailure())
            std::filesystem::remove_all(m_folder);
    }

    void writeBusyPicture() const { WriteBytes(m_folder / "busy.bmp", MakeBusyBmp()); }

    std::filesystem::path m_folder;
};

// The demo's source with `from` replaced by `to`: a fault planted, another picture's names. A
// failure when the demo no longer has `from`, so that an edit that no longer applies is seen.
inline std::string EditedDemo(std::string source, const std::string &from, const std::string &to) {
    const std::size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << "the demo no longer has:\n" << from;
    if (at != std::string::npos)
        source.replace(at, from.size(), to);
    return source;
}

} // namespace velabrin::testing
