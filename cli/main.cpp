#include "convert_command.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

int main(int argc, char **argv) {
#ifdef _WIN32
    // Pictures on standard input are binary, and the generated text carries its own CR LF.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
#ifdef _WIN32
    const bool outputIsTerminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool outputIsTerminal = isatty(STDOUT_FILENO) != 0;
#endif
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return velabrin::RunConvert(arguments, std::cin, std::cout, std::cerr, outputIsTerminal);
}
