/*
 * Keeps a first-in, first-out queue of calls for each thread id, in one process-wide table under
 * one lock. QueueUserAPC appends to the target thread's queue, and the target drains its own queue
 * inside an alertable SleepEx.
 */
#include "wine/apc.h"

#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "wine/kernel.h"

namespace wine {

namespace {

struct Queues {
  std::mutex lock;
  std::map<DWORD, std::deque<std::pair<PAPCFUNC, UINT_PTR>>> byThread;
};

Queues& Q() {
  static Queues queues;
  return queues;
}

// Runs the calling thread's queued calls; a call may queue more.
bool RunQueued() {
  bool ran = false;
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    std::pair<PAPCFUNC, UINT_PTR> call;
    {
      // The lock covers only the lookup and the pop. It is released before the call runs, because
      // the mutex is not recursive and the called function may itself use QueueUserAPC.
      std::lock_guard guard(Q().lock);
      auto it = Q().byThread.find(self);
      if (it == Q().byThread.end() || it->second.empty()) return ran;
      call = it->second.front();
      it->second.pop_front();
    }
    call.first(call.second);
    ran = true;
  }
}

}  // namespace

DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, UINT_PTR data) {
  const DWORD tid = ThreadIdOfHandle(thread);
  if (function == nullptr || tid == 0) return FALSE;
  std::lock_guard guard(Q().lock);
  Q().byThread[tid].emplace_back(function, data);
  return TRUE;
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
  if (alertable && RunQueued()) return WAIT_IO_COMPLETION;
  if (milliseconds) usleep(static_cast<useconds_t>(milliseconds) * 1000);
  // A call queued during the sleep does not cut it short; it runs here once the sleep ends.
  if (alertable && RunQueued()) return WAIT_IO_COMPLETION;
  return 0;
}

namespace testing {

int PendingApcs() {
  std::lock_guard guard(Q().lock);
  auto it = Q().byThread.find(GetCurrentThreadId());
  return it == Q().byThread.end() ? 0 : static_cast<int>(it->second.size());
}

}  // namespace testing

}  // namespace wine
