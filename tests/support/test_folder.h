#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

} // namespace velabrin::testing
