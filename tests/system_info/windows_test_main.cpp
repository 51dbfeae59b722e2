// main() of the tests that run under Wine. Its console's text mode would end gtest's lines with
// CR LF, and CMake's test discovery would keep the CR in every suite name it reads.
#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <io.h>

int main(int argc, char **argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
