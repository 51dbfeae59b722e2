#pragma once

#include "bmp_writer.h"
#include "child_process.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velabrin::testing {

// One conversion in a table of them: which picture, which numbers, inverted or not.
struct PictureConversion {
    bool busy = false; // the busy picture; else the start-up one
    bool decimal = false;
    bool invert = false;

    // velabrin-convert's options for the numbers and the inversion.
    std::vector<std::string> options() const {
        std::vector<std::string> options;
        if (decimal)
            options.push_back("--decimal");
        if (invert)
            options.push_back("--invert");
        return options;
    }

    std::string rowName() const {
        return std::string(busy ? "Busy" : "StartUp") + (decimal ? "Decimal" : "Hex") +
               (invert ? "Inverted" : "");
    }
};

// Both pictures, in both kinds of numbers, inverted and not.
inline std::vector<PictureConversion> EveryPictureConversion() {
    std::vector<PictureConversion> all;
    for (bool busy : {false, true})
        for (bool decimal : {false, true})
            for (bool invert : {false, true})
                all.push_back(PictureConversion{busy, decimal, invert});
    return all;
}

// For tests that run velabrin-convert and the tools that read what it writes, each in a fresh
// folder of the test's own (kept after a failure, with what the tools wrote in it). Every program
// runs in that folder, so a file there is named by its name alone.
class ConvertFolderTest : public FolderTest {
protected:
    // `program` is velabrin-convert's path, which only the test's own target knows.
    ConvertFolderTest(std::string prefix, std::string program)
        : FolderTest(std::move(prefix)), m_convert(std::move(program)) {}

    ProcessOutcome run(const std::vector<std::string> &command) const {
        return RunIn(m_folder, command);
    }

    ProcessOutcome convert(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), m_convert);
        return run(arguments);
    }

    // --preview of `picture` ("" for the start-up one) with the same inversion: what a reader of
    // the code must show.
    std::string preview(const std::string &picture, bool invert) const {
        std::vector<std::string> arguments{"--preview"};
        if (invert)
            arguments.push_back("--invert");
        if (!picture.empty())
            arguments.push_back(picture);
        const ProcessOutcome outcome = convert(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out.size(), 48u * 85u) << "not 48 lines of 84 pixels";
        return outcome.out;
    }

    void writeBusyPicture() const { WriteBytes(m_folder / "busy.bmp", MakeBusyBmp()); }

    // The conversion's picture, written into the folder: its name, "" for the start-up one.
    std::string pictureOf(const PictureConversion &conversion) const {
        if (!conversion.busy)
            return "";
        writeBusyPicture();
        return "busy.bmp";
    }

private:
    std::string m_convert;
};

} // namespace velabrin::testing
