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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    auto g = platform::posix::System("zorplin", folder).NewInstanceGuard();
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

// The folders the guard may use, from the environment, each case on a fresh
// set of folders: what another user can create or write is never used, and
// with no safe place left the program says so and runs without a guard. The
// folder in the home is named after the program the platform was given.
TEST(InstanceGuardPlace, OnlyFoldersNoOtherUserCanWrite) {
  constexpr const char* kProgram = "toy";
  namespace fs = std::filesystem;
  const char* kVariables[] = {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CACHE_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved;
  for (const char* v : kVariables) saved.push_back(getenv(v) ? std::optional<std::string>(getenv(v)) : std::nullopt);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::string inHome = std::string(kName) + "-" + host + ".lock";

  struct Case {
    const char* what;
    mode_t runtimeMode;  // 0: XDG_RUNTIME_DIR unset
    uid_t runtimeOwner;
    mode_t homeMode;
    bool stateBlocked;  // .local is a file
    const char* lock;   // where the lock is, relative to the case's folder; nullptr: no guard
  };
  const uid_t me = ::geteuid(), other = me + 4321;
  for (const Case& c : {
           Case{"a runtime folder of the user's", 0700, me, 0700, false, "run/Zorplin3.11.lock"},
           Case{"no runtime folder", 0, me, 0755, false, "home/.local/state/toy/"},
           Case{"a world-writable runtime folder", 0777, me, 0700, false, "home/.local/state/toy/"},
           Case{"a runtime folder of another user's", 0700, other, 0700, false, "home/.local/state/toy/"},
           Case{"no state folder to be had", 0, me, 0700, true, "home/.cache/toy/"},
           Case{"a world-writable home", 0, me, 0777, false, nullptr},
       }) {
    SCOPED_TRACE(c.what);
    TempFolder temp("zorplin-place-");
    fs::path run = temp / "run", home = temp / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chmod(home.c_str(), c.homeMode), 0);
    if (c.stateBlocked) Spit(home / ".local", "");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", home.c_str(), 1);
    if (c.runtimeMode != 0) {
      fs::create_directory(run);
      ASSERT_EQ(::chmod(run.c_str(), c.runtimeMode), 0);
      if (c.runtimeOwner != me) {
        ASSERT_EQ(::chown(run.c_str(), c.runtimeOwner, static_cast<gid_t>(-1)), 0);
      }
      setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    }

    ::testing::internal::CaptureStderr();
    auto first = platform::posix::System(kProgram).NewInstanceGuard();
    bool took = first->Acquire(kName);
    auto second = platform::posix::System(kProgram).NewInstanceGuard();
    bool secondTook = second->Acquire(kName);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(took);
    if (c.lock == nullptr) {
      EXPECT_TRUE(secondTook);
      EXPECT_EQ(said, std::string(kName) +
                          ": no folder of this user's own to hold the single-instance lock in; "
                          "running without it.\n" +
                          kName +
                          ": no folder of this user's own to hold the single-instance lock in; running without it.\n");
    } else {
      EXPECT_FALSE(secondTook);
      EXPECT_EQ(said, "");
      std::string lock = c.lock;
      if (lock.back() == '/') lock += inHome;
      EXPECT_TRUE(fs::is_regular_file(temp / lock)) << lock;
      struct stat st {};
      ASSERT_EQ(::stat((temp / lock).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    if (c.runtimeMode != 0 && std::string(c.lock ? c.lock : "").rfind("run/", 0) != 0) {
      EXPECT_TRUE(fs::is_empty(run)) << "a lock in a folder another user can write";
    }
  }
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i])
      setenv(kVariables[i], saved[i]->c_str(), 1);
    else
      unsetenv(kVariables[i]);
  }
}

#endif

}  // namespace
}  // namespace zorplin::testing
