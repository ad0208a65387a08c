#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/memory_files.h"
#include "tests/temp_folder.h"

#ifndef _WIN32
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/posix.h"
#endif

namespace zorplin::testing {
namespace {

constexpr const char* kName = "Zorplin3.11";

class InstanceGuardTest : public ::testing::Test {
 protected:
  std::unique_ptr<ui::InstanceGuard> Guard() { return NewHostGuard(folder); }

  TempFolder temp{"zorplin-guard-"};
  const std::string folder = temp.path().string();
};

TEST_F(InstanceGuardTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  enum class LetGo { Release, Close };
  for (LetGo how : {LetGo::Release, LetGo::Close}) {
    SCOPED_TRACE(how == LetGo::Release ? "released" : "closed");
    auto first = Guard();
    ASSERT_TRUE(first->Acquire(kName));
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + kName + ".lock"));
#endif
    auto second = Guard();
    EXPECT_FALSE(second->Acquire(kName));
    EXPECT_FALSE(Guard()->Acquire(kName));
    // Another name is another guard.
    EXPECT_TRUE(Guard()->Acquire("Zorplin3.12"));

    if (how == LetGo::Release)
      first->Release();
    else
      first.reset();
    auto third = Guard();
    EXPECT_TRUE(third->Acquire(kName));
    EXPECT_FALSE(second->Acquire(kName));
  }
}

TEST_F(InstanceGuardTest, StartsAtTheSameInstantLeaveExactlyOneHolder) {
  for (int round = 0; round < 20; ++round) {
    constexpr int kStarts = 8;
    std::vector<std::unique_ptr<ui::InstanceGuard>> guards;
    for (int i = 0; i < kStarts; ++i) guards.push_back(Guard());
    std::atomic<int> waiting{kStarts}, holders{0};
    std::vector<std::thread> starts;
    for (auto& g : guards)
      starts.emplace_back([&, guard = g.get()] {
        --waiting;
        while (waiting.load() > 0) std::this_thread::yield();
        if (guard->Acquire(kName)) ++holders;
      });
    for (auto& t : starts) t.join();
    ASSERT_EQ(holders.load(), 1) << "round " << round;
  }
}

#ifndef _WIN32
TEST_F(InstanceGuardTest, NameCannotLeaveTheFolder) {
  auto g = Guard();
  ASSERT_TRUE(g->Acquire("../Zorplin/3.11"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/.._Zorplin_3.11.lock"));
  EXPECT_FALSE(Guard()->Acquire("../Zorplin/3.11"));
}

TEST_F(InstanceGuardTest, GuardOfAKilledProcessCanBeTakenAgain) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    auto g = platform::posix::System(folder).NewInstanceGuard();
    char ok = g->Acquire(kName) ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, '1');
  EXPECT_FALSE(Guard()->Acquire(kName));

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Guard()->Acquire(kName));
}
#endif

}  // namespace
}  // namespace zorplin::testing
