#pragma once

#include <gtest/gtest.h>

#include <string>

namespace velabrin::testing {

// Edits of generated code, for the readers' tests: what hands do to it, and how it breaks.

inline std::string ReplaceAll(std::string text, const std::string &piece, const std::string &with) {
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += with.size())
        text.replace(at, piece.size(), with);
    return text;
}

// Replaces the `index`-th (from 0) occurrence of `piece`; a text without it fails the test.
inline std::string ReplaceNth(std::string text, const std::string &piece, int index,
                              const std::string &with) {
    std::size_t at = text.find(piece);
    for (int i = 0; i < index && at != std::string::npos; ++i)
        at = text.find(piece, at + piece.size());
    EXPECT_NE(at, std::string::npos) << piece << " #" << index;
    if (at != std::string::npos)
        text.replace(at, piece.size(), with);
    return text;
}

// The text without the line ends it finishes with, as an editor that drops the last empty lines
// saves it.
inline std::string WithoutLastLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace velabrin::testing
