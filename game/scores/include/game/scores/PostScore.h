// Sends one place of the top-score table to the score server named by the
// settings (gameSettings.serverAddress, optionally "host:port"; serverPath).
#pragma once
#include <cstdint>
#include <string_view>

namespace fennicks::game {

// The longest the request may take, connecting and waiting for the answer each
// (milliseconds); the interface stops while it runs.
inline std::uint32_t scorePostTimeoutMs = 10000;

// True only when the server took the record (a 2xx answer). False, with a log
// line, when there is no network, the server cannot be reached, the time runs
// out, the server answers with an error, or the record is too long to send.
bool PostScore(std::string_view name, std::int32_t score, std::uint32_t uid);

}  // namespace fennicks::game
