// The link lock: recursive for its holder, exclusive between threads.
#include "printers/PrinterLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(LinkLock, RecursiveForItsHolderAndExclusiveBetweenThreads) {
  LinkLockCreate();
  LinkLockCreate();  // a second call keeps the one lock
  std::atomic<bool> otherIn{false};
  LinkLockEnter();
  LinkLockEnter();
  std::thread other([&] {
    LinkLockGuard guard;
    otherIn = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(otherIn.load());
  LinkLockLeave();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(otherIn.load());  // still held once
  LinkLockLeave();
  other.join();
  EXPECT_TRUE(otherIn.load());
}
