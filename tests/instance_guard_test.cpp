#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/posix.h"
#include "tests/temp_folder.h"

namespace zorplin::testing {
namespace {

constexpr const char* kName = "Zorplin3.11";

class InstanceGuardTest : public ::testing::Test {
 protected:
  std::unique_ptr<ui::InstanceGuard> Guard() { return platform::posix::System(folder).NewInstanceGuard(); }

  TempFolder temp{"zorplin-guard-"};
  const std::string folder = temp.path().string();
};

TEST_F(InstanceGuardTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  enum class LetGo { Release, Close };
  for (LetGo how : {LetGo::Release, LetGo::Close}) {
    SCOPED_TRACE(how == LetGo::Release ? "released" : "closed");
    auto first = Guard();
    ASSERT_TRUE(first->Acquire(kName));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + kName + ".lock"));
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

}  // namespace
}  // namespace zorplin::testing
