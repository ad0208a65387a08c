// The settings file on the disk: what is at the path decides whether it is
// read and whether it may be replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "platform/posix/posix.h"
#include "tests/temp_folder.h"

namespace zorplin::testing {
namespace {

namespace fs = std::filesystem;

class FileStoreTest : public ::testing::Test {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::posix::FileStore store;
  TempFolder temp{"zorplin-files-"};
  const std::string ini = (temp / "zorplin.ini").string();
};

TEST_F(FileStoreTest, AFifoIsNeitherWaitedOnNorReplaced) {
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  // Should the read wait for a writer, one comes after a while to end the
  // wait, so that the test fails instead of hanging.
  std::promise<void> done;
  bool waited = false;
  std::thread rescue([&, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    waited = true;
    int fd = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  ui::FileContents c = store.Read(ini);
  done.set_value();
  rescue.join();
  EXPECT_FALSE(waited) << "the read waited for a writer";
  EXPECT_EQ(c.state, ui::FileState::Unreadable);

  EXPECT_FALSE(store.Replace(ini, "[Options]\r\nIncrement=4\r\n"));
  struct stat st {};
  ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"zorplin.ini"});
}

// Up to the bound a file is read whole; past it, or of gigabytes (a sparse
// file, made in no time), nothing is kept and the file says it is too large.
TEST_F(FileStoreTest, AFilePastTheBoundIsNotRead) {
  constexpr size_t kMax = ui::FileStore::kMaxBytes;
  for (size_t size : {kMax, kMax + 1, size_t{5} << 30}) {
    SCOPED_TRACE(size);
    int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    ui::FileContents c = store.Read(ini);
    EXPECT_EQ(c.state, size == kMax ? ui::FileState::Read : ui::FileState::TooLarge);
    EXPECT_EQ(c.bytes.size(), size == kMax ? kMax : 0u);
  }
}

TEST_F(FileStoreTest, AFileWithoutItsOwnerWriteBitIsLeftAsItWas) {
  // Read-only for every user, the owner and root included.
  for (mode_t mode : {0444, 0400, 0466}) {
    SCOPED_TRACE(mode);
    Spit(ini, "[Options]\r\nIncrement=4\r\n");
    ASSERT_EQ(::chmod(ini.c_str(), mode), 0);
    EXPECT_EQ(store.Read(ini).bytes, "[Options]\r\nIncrement=4\r\n");
    EXPECT_FALSE(store.Replace(ini, "new"));
    EXPECT_EQ(Slurp(ini), "[Options]\r\nIncrement=4\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(Names(), std::vector<std::string>{"zorplin.ini"});
    ::unlink(ini.c_str());
  }
  // The owner's write bit alone decides.
  Spit(ini, "old");
  ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
  EXPECT_TRUE(store.Replace(ini, "new"));
  ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
  EXPECT_EQ(Slurp(ini), "new");
}

// Replace as a user other than root (nobody, when the test runs as root),
// with the folder and file given to that user, and files limited to
// sizeLimit bytes; the result comes back as the child's exit code.
bool ReplaceAsAUser(const std::string& folder, const std::string& file, std::string_view bytes,
                    rlim_t sizeLimit = RLIM_INFINITY) {
  pid_t child = ::fork();
  if (child == 0) {
    struct rlimit limit {
      sizeLimit, sizeLimit
    };
    if (sizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    if (::geteuid() == 0) {
      bool given = ::chown(folder.c_str(), 65534, 65534) == 0 &&
                   (::lchown(file.c_str(), 65534, 65534) == 0 || errno == ENOENT) && ::setgid(65534) == 0 &&
                   ::setuid(65534) == 0;
      if (!given) ::_exit(2);
    }
    platform::posix::FileStore store;
    ::_exit(store.Replace(file, bytes) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(!WIFEXITED(status) || WEXITSTATUS(status) != 2) << "could not become another user";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileStoreTest, InAFolderThatRefusesTheTemporaryFileTheFileIsWrittenInPlace) {
  struct Case {
    mode_t fileMode;
    const char* old;
    bool written;
  };
  // Shorter and longer than before: the file holds the new bytes alone.
  for (const Case& c : {Case{0644, "[Options]\r\nIncrement=4\r\nLeave=1\r\n", true}, Case{0600, "x", true},
                        Case{0444, "[Options]\r\nIncrement=4\r\n", false}, Case{0466, "old", false}}) {
    SCOPED_TRACE(c.fileMode);
    Spit(ini, c.old);
    ASSERT_EQ(::chmod(ini.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(temp.path().c_str(), 0555), 0);
    EXPECT_EQ(ReplaceAsAUser(temp.path().string(), ini, "[Options]\r\nIncrement=7\r\n"), c.written);
    ASSERT_EQ(::chmod(temp.path().c_str(), 0700), 0);
    EXPECT_EQ(Slurp(ini), c.written ? "[Options]\r\nIncrement=7\r\n" : c.old);
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    EXPECT_EQ(Names(), std::vector<std::string>{"zorplin.ini"});
    ::unlink(ini.c_str());
  }
  // Without the file there is nothing to write in place.
  ASSERT_EQ(::chmod(temp.path().c_str(), 0555), 0);
  EXPECT_FALSE(ReplaceAsAUser(temp.path().string(), ini, "new"));
  ASSERT_EQ(::chmod(temp.path().c_str(), 0700), 0);
  EXPECT_TRUE(Names().empty());
}

// A save written in place (the folder refuses the temporary file) killed at
// every moment between two of its system calls, each call either not begun
// or done (a write of up to a page is never cut by a kill): the file holds
// the old text, or the new one with nothing but line breaks after it, never
// the old file's tail. The new text is shorter than the old, then longer.
TEST_F(FileStoreTest, AnInPlaceSaveKilledAtAnyMomentLeavesTheOldOrTheNewText) {
  const std::string longer = "[Fonts]\r\nText=the old face text, long\r\n[Window]\r\nWidth=50\r\nHeight=25\r\n" +
                             std::string(2000, ';') + "\r\n[Options]\r\nIncrement=1\r\n";
  const std::string shorter = "[Fonts]\r\nText=new\r\n[Options]\r\nIncrement=4\r\n";
  for (const auto& [old, now] : {std::pair{longer, shorter}, std::pair{shorter, longer}}) {
    SCOPED_TRACE(now.size() < old.size() ? "shorter" : "longer");
    std::set<std::string> seen;
    bool finished = false;
    for (int stop = 1; !finished && stop < 1000; ++stop) {
      Spit(ini, old);
      ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
      ASSERT_EQ(::chmod(temp.path().c_str(), 0555), 0);
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Another user, for whom the folder is read-only; traced from here.
        if ((::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ||
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
          ::_exit(2);
        ::raise(SIGSTOP);
        platform::posix::FileStore saver;
        ::_exit(saver.Replace(ini, now) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSTOPPED(status)) << "the child could not be traced";
      // Runs the child to the entry or exit of its stop-th system call.
      for (int at = 0; at < stop; ++at) {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) break;
      }
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed";
        finished = true;
      } else {
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
      }
      ASSERT_EQ(::chmod(temp.path().c_str(), 0700), 0);
      std::string left = Slurp(ini);
      if (left != old) {
        ASSERT_TRUE(left.starts_with(now)) << "after " << stop << " calls: " << left;
        std::string after = left.substr(now.size());
        EXPECT_EQ(after.find_first_not_of(std::string("\n\0", 2)), std::string::npos)
            << "after " << stop << " calls: " << left;
      }
      EXPECT_EQ(Names(), std::vector<std::string>{"zorplin.ini"});
      seen.insert(left == old ? "old" : left == now ? "new" : "padded");
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(Slurp(ini), now);
    // The kills came before, within and after the write.
    EXPECT_TRUE(seen.count("old") == 1 && seen.count("new") == 1) << seen.size();
    if (now.size() < old.size()) {
      EXPECT_EQ(seen.count("padded"), 1u);
    }
    ::unlink(ini.c_str());
  }
}

// A file size limit (ulimit -f) below what the save would write: the save
// fails as any other, and the old file stays whole with nothing beside it,
// whether the file is replaced or written in place (a folder that refuses the
// temporary file), and whether the new text or the old file (which the new
// text is padded to) passes the limit.
TEST_F(FileStoreTest, AFileSizeLimitFailsTheSaveAndLeavesTheOldFile) {
  struct Case {
    const char* what;
    mode_t folderMode;
    size_t oldSize, newSize;
  };
  for (const Case& c :
       {Case{"replaced, the new text too long", 0700, 40, 300}, Case{"in place, the new text too long", 0555, 40, 300},
        Case{"in place, the old file past the limit", 0555, 300, 40}}) {
    SCOPED_TRACE(c.what);
    const std::string old = "[Options]\r\nIncrement=4\r\n" + std::string(c.oldSize - 24, ';');
    Spit(ini, old);
    ASSERT_EQ(::chmod(temp.path().c_str(), c.folderMode), 0);
    EXPECT_FALSE(ReplaceAsAUser(temp.path().string(), ini, std::string(c.newSize, 'x'), 100));
    ASSERT_EQ(::chmod(temp.path().c_str(), 0700), 0);
    EXPECT_EQ(Slurp(ini), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"zorplin.ini"});
    ::unlink(ini.c_str());
  }
}

// A link in a sticky folder anyone may write, planted by another user, to a
// file of root's: root neither reads nor writes through it. The user's own
// links, the folder owner's, and any link in another folder are followed.
TEST_F(FileStoreTest, InAStickyWorldWritableFolderOnlyTrustedLinksAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder and the links to another user";
  const uid_t me = ::geteuid(), other = 65534;
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool viaAnotherLink;  // the link leads to a second one, of root's, beside it
    bool followed;
  };
  for (const Case& c : {
           Case{"another user's link", 01777, me, other, false, false},
           Case{"the user's link to another user's", 01777, me, other, true, false},
           Case{"the user's own link", 01777, me, me, false, true},
           Case{"the folder owner's link", 01777, other, other, false, true},
           Case{"another user's link in a folder without the sticky bit", 0777, me, other, false, true},
           Case{"another user's link in a sticky folder only its owner writes", 01755, me, other, false, true},
       }) {
    SCOPED_TRACE(c.what);
    TempFolder root("zorplin-sticky-");
    const fs::path folder = root / "shared", secret = root / "secret", link = folder / "zorplin.ini";
    fs::create_directory(folder);
    Spit(secret, "root's own\n");
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    if (c.viaAnotherLink) {
      const fs::path second = folder / "second";
      fs::create_symlink(secret, second);
      ASSERT_EQ(::lchown(second.c_str(), other, other), 0);
      fs::create_symlink(second, link);
      ASSERT_EQ(::lchown(link.c_str(), me, me), 0);
    } else {
      fs::create_symlink(secret, link);
      ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    }

    ui::FileContents read = store.Read(link.string());
    EXPECT_EQ(read.state, c.followed ? ui::FileState::Read : ui::FileState::Unreadable);
    EXPECT_EQ(read.bytes, c.followed ? "root's own\n" : "");
    EXPECT_EQ(store.Replace(link.string(), "[Options]\r\nIncrement=4\r\n"), c.followed);
    EXPECT_EQ(Slurp(secret), c.followed ? "[Options]\r\nIncrement=4\r\n" : "root's own\n");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, c.viaAnotherLink ? 2u : 1u) << "nothing left beside the link";
  }
}

// The same for the folders between such a folder and the file: another
// user's folder there, or link named as the folder, is gone through neither
// to read nor to write, whatever lies behind it (a link to root's file, a
// folder only root may write). The user's own folder and the folder owner's
// are, and so is another user's folder below one that is not open to all.
TEST_F(FileStoreTest, InAStickyWorldWritableFolderOnlyTrustedFoldersAreGoneThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the folders and the links to another user";
  const uid_t me = ::geteuid(), other = 65534;
  enum class Planted { Folder, LinkToFolder };
  struct Case {
    const char* what;
    Planted planted;
    mode_t sharedMode;
    uid_t sharedOwner, plantedOwner;
    bool followed;
  };
  for (const Case& c : {
           Case{"another user's folder holding a link to root's file", Planted::Folder, 01777, me, other, false},
           Case{"another user's link to a folder only root may write", Planted::LinkToFolder, 01777, me, other, false},
           Case{"the user's own folder", Planted::Folder, 01777, me, me, true},
           Case{"the user's own link to a folder", Planted::LinkToFolder, 01777, me, me, true},
           Case{"the folder owner's folder", Planted::Folder, 01777, other, other, true},
           Case{"another user's folder in a folder without the sticky bit", Planted::Folder, 0777, me, other, true},
       }) {
    SCOPED_TRACE(c.what);
    TempFolder root("zorplin-sticky-");
    const fs::path shared = root / "shared", secret = root / "secret", mine = root / "root-only";
    const fs::path folder = shared / "zorplin", file = folder / "zorplin.ini";
    fs::create_directory(shared);
    Spit(secret, "root's own\n");
    fs::create_directory(mine);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    if (c.planted == Planted::Folder) {
      fs::create_directory(folder);
      fs::create_symlink(secret, file);
      ASSERT_EQ(::lchown(file.c_str(), c.plantedOwner, c.plantedOwner), 0);
    } else {
      fs::create_symlink(mine, folder);
    }
    ASSERT_EQ(::lchown(folder.c_str(), c.plantedOwner, c.plantedOwner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.sharedOwner, c.sharedOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.sharedMode), 0);

    ui::FileContents read = store.Read(file.string());
    const bool hasFile = c.planted == Planted::Folder;
    EXPECT_EQ(read.state, !c.followed ? ui::FileState::Unreadable
                          : hasFile   ? ui::FileState::Read
                                      : ui::FileState::Absent);
    EXPECT_EQ(read.bytes, c.followed && hasFile ? "root's own\n" : "");
    EXPECT_EQ(store.Replace(file.string(), "[Options]\r\nIncrement=4\r\n"), c.followed);
    EXPECT_EQ(Slurp(secret), c.followed && hasFile ? "[Options]\r\nIncrement=4\r\n" : "root's own\n");
    EXPECT_EQ(fs::exists(mine / "zorplin.ini"), c.followed && !hasFile);
  }
}

TEST_F(FileStoreTest, TheNextReplaceRemovesTempFilesOfProcessesThatNoLongerRun) {
  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string gone = std::to_string(dead), alive = std::to_string(::getppid());
  // Left by interrupted saves of this file: the dead process's go.
  for (std::string name : {"zorplin.ini.~" + gone + "-0", "zorplin.ini.~" + gone + "-17"}) Spit(temp / name, "x");
  // Anything else stays: a running process's, another file's, names of
  // another form.
  const std::vector<std::string> kept = {"other.ini.~" + gone + "-0",    "zorplin.ini",
                                         "zorplin.ini.~" + alive + "-0", "zorplin.ini.~" + gone,
                                         "zorplin.ini.~" + gone + "-x",  "zorplin.ini.~x-0"};
  for (const std::string& name : kept) Spit(temp / name, "x");
  fs::create_directory(temp / ("zorplin.ini.~" + gone + "-5"));
  std::vector<std::string> want = kept;
  want.push_back("zorplin.ini.~" + gone + "-5");
  std::sort(want.begin(), want.end());

  EXPECT_TRUE(store.Replace(ini, "new"));
  EXPECT_EQ(Names(), want);
  EXPECT_EQ(Slurp(ini), "new");
}

}  // namespace
}  // namespace zorplin::testing
