// Writes tests/data/animation/dez_quadros.gif: make_dez_quadros PATH.
#include "gif_fixture.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: make_dez_quadros ARQUIVO.gif\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes =
        velabrin::testing::WriteAnimatedGif(velabrin::testing::DezQuadrosDraft());
    std::FILE *file = std::fopen(argv[1], "wb");
    // A short write ends the condition before fclose. The close is checked too because buffered
    // bytes may reach the disk only then, so a full disk can first show there.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
