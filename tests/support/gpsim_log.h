#pragma once

#include <regex>
#include <string>

namespace velabrin::testing {

// The bytes a program wrote to `port` ("portb"), in order, from the log gpsim keeps with
// "log w PORT".
inline std::string PortWrites(const std::string &log, const std::string &port) {
    const std::regex write("Wrote: 0x([0-9A-F]{4}) to " + port);
    std::string written;
    for (auto at = std::sregex_iterator(log.begin(), log.end(), write);
         at != std::sregex_iterator(); ++at)
        written += static_cast<char>(std::stoul((*at)[1], nullptr, 16));
    return written;
}

} // namespace velabrin::testing
