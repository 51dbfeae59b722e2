#pragma once

#include "bmp_writer.h"
#include "test_folder.h"

#include <string>
#include <utility>

namespace velabrin::testing {

// For tests that build a demo firmware and run it on a simulator: a fresh folder for each test,
// left in place when the test fails so that what the tools wrote can be read.
class FirmwareFolderTest : public FolderTest {
protected:
    FirmwareFolderTest() : FolderTest("velabrin_firmware") {}

    void writeBusyPicture() const { WriteBytes(m_folder / "busy.bmp", MakeBusyBmp()); }
};

// The demo's source with `from` replaced by `to`: a fault planted, another picture's names.
inline std::string EditedDemo(std::string source, const std::string &from, const std::string &to) {
    return Replaced(std::move(source), from, to);
}

} // namespace velabrin::testing
