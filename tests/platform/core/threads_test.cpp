/*
 * Checks the lock, the events and the timer queue across real threads. The timer tests use events
 * and atomics to force the interleaving they need, and give timers that must not fire a delay far
 * longer than the test. Callbacks run on the queue's own thread, so whatever they capture must
 * outlive them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "platform/timer_queue.h"

namespace platform {
namespace {

TEST(Sync, CriticalSectionIsReentrant) {
  CriticalSection section;
  section.Enter();
  EXPECT_TRUE(section.TryEnter());  // the holder may enter again
  std::atomic<bool> other_got_it{true};
  // Tried from another thread, since the holder itself would succeed. The flag starts as true, so
  // only a refused attempt can clear it.
  std::thread([&] { other_got_it = section.TryEnter(); }).join();
  EXPECT_FALSE(other_got_it);
  section.Leave();
  // One Leave for each successful entry; with one missing, the thread below would block for good.
  section.Leave();
  std::thread([&] {
    std::lock_guard<CriticalSection> hold(section);
    other_got_it = true;
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST(Sync, EventKinds) {
  // The first argument selects manual reset, the second the initial state.
  Event manual(true, false);
  EXPECT_FALSE(manual.Wait(0));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));  // stays set
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());

  Event automatic(false, true);
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0));  // the wait reset it

  Event go;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) waiters.emplace_back([&] { go.Wait(), ++woken; });
  // One Set must release all four waiters, including a thread that reaches Wait only afterwards.
  go.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken, 4);
}

TEST(TimerQueue, FiresOnceOnItsThread) {
  TimerQueue queue;
  Event fired;
  std::atomic<int> runs{0};
  std::thread::id where;
  queue.CreateTimer(0, [&] {
    where = std::this_thread::get_id();
    ++runs;
    fired.Set();
  });
  // Waiting here also orders the callback's write to the plain variable where before the read
  // below.
  ASSERT_TRUE(fired.Wait());
  EXPECT_NE(where, std::this_thread::get_id());
  EXPECT_EQ(runs, 1);
}

TEST(TimerQueue, DeletedTimerNeverRuns) {
  std::atomic<bool> ran{false};
  {
    TimerQueue queue;
    const auto id = queue.CreateTimer(3600000, [&] { ran = true; });
    EXPECT_TRUE(queue.DeleteTimer(id));
    EXPECT_FALSE(queue.DeleteTimer(id));
    queue.CreateTimer(3600000, [&] { ran = true; });  // the queue's end cancels it
  }
  EXPECT_FALSE(ran);
}

TEST(TimerQueue, DeletingTheTimerItWaitsForIsSafe) {
  // The queue's thread sleeps until the only timer is due; deleting that
  // timer wakes it (the sanitizer build saw the freed time read).
  TimerQueue queue;
  for (int i = 0; i < 20; ++i) {
    const auto id = queue.CreateTimer(3600000, [] {});
    // Gives the queue's thread time to fall asleep on this timer before it is deleted.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(queue.DeleteTimer(id));
  }
}

TEST(TimerQueue, DeleteWaitsForTheRunningCallback) {
  TimerQueue queue;
  Event started, release;
  std::atomic<bool> delete_returned{false};
  std::atomic<bool> callback_saw_delete_return{false};
  std::atomic<bool> deleter_entered{false};
  // The callback is held at release until the deleter is about to call DeleteTimer. Its bounded
  // loop then gives a delete that does not wait the chance to set delete_returned. A waiting
  // delete cannot set it before the callback ends, so the loop has to give up by itself or both
  // threads would hang.
  const auto id = queue.CreateTimer(0, [&] {
    started.Set();
    release.Wait();
    // Work after the release: a delete that did not wait would return now.
    for (int i = 0; i < 2000 && !delete_returned; ++i) std::this_thread::yield();
    callback_saw_delete_return = delete_returned.load();
  });
  ASSERT_TRUE(started.Wait());
  std::thread deleter([&] {
    deleter_entered = true;
    EXPECT_FALSE(queue.DeleteTimer(id, true));  // already fired
    delete_returned = true;
  });
  while (!deleter_entered) std::this_thread::yield();
  release.Set();
  deleter.join();
  EXPECT_FALSE(callback_saw_delete_return);
}

TEST(TimerQueue, CallbackMayDeleteItself) {
  TimerQueue queue;
  Event ready, done;
  std::atomic<TimerQueue::TimerId> id{0};
  // The callback may start before this assignment is done, so it waits for ready before reading
  // id.
  id = queue.CreateTimer(0, [&] {
    ready.Wait();
    queue.DeleteTimer(id, true);  // must not wait for itself
    done.Set();
  });
  ready.Set();
  EXPECT_TRUE(done.Wait());
}

}  // namespace
}  // namespace platform
