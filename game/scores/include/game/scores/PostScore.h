// Sends one place of the top-score table to the score server named by the
// settings (gameSettings.serverAddress, optionally "host:port"; serverPath).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace fennicks::game {

// The longest the request may take, connecting and waiting for the answer each
// (milliseconds).
inline std::uint32_t scorePostTimeoutMs = 10000;

// True only when the server took the record (a 2xx answer). False, with a log
// line, when there is no network, the server cannot be reached, the time runs
// out, the server answers with an error, or the record is too long to send.
// Blocks until done.
bool PostScore(std::string_view name, std::int32_t score, std::uint32_t uid);

// The same post on a thread of its own, so that the interface goes on drawing
// and taking input while the server is slow. The settings are read at once;
// the outcome (and its log line) is handed back on the game's thread by
// Result. Destroying a post that is still waiting cancels it.
class ScorePost {
 public:
  ScorePost(std::string_view name, std::int32_t score, std::uint32_t uid);
  ~ScorePost();
  ScorePost(const ScorePost&) = delete;
  ScorePost& operator=(const ScorePost&) = delete;

  // Empty while the request runs; then PostScore's result, every time asked.
  std::optional<bool> Result();

 private:
  struct State;
  std::unique_ptr<State> state;
  std::thread worker;
  bool handedBack = false;
  bool result = false;
};

}  // namespace fennicks::game
