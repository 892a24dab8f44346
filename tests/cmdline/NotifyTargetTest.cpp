#include "platform/NotifyTarget.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "cmdline/CommandLine.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;

namespace {

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "logvane-notify-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A listening Unix stream socket.
class Listener {
 public:
  explicit Listener(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
          ::listen(fd_, 4) == 0;
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(NotifyTarget, ResolvesNamesInTheRuntimeFolder) {
  {
    ScopedEnv env("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(platform::ResolveNotifyPath("Caller"), "/run/user/1000/Caller");
    EXPECT_EQ(platform::ResolveNotifyPath("./caller.sock"), "./caller.sock");
    EXPECT_EQ(platform::ResolveNotifyPath("/tmp/x/caller.sock"), "/tmp/x/caller.sock");
    EXPECT_EQ(platform::ResolveNotifyPath(""), "");
  }
  {
    ScopedEnv env("XDG_RUNTIME_DIR", "/run/user/1000/");
    EXPECT_EQ(platform::ResolveNotifyPath("Caller"), "/run/user/1000/Caller");
  }
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv env("XDG_RUNTIME_DIR", value);
    EXPECT_EQ(platform::ResolveNotifyPath("Caller"), "") << (value ? value : "(unset)");
    EXPECT_EQ(platform::ResolveNotifyPath("dir/Caller"), "dir/Caller");
  }
}

TEST(NotifyTarget, ProbeFindsAListenerAndNothingElse) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string socketPath = dir.path() + "/listener";
  const std::string filePath = dir.path() + "/plain-file";
  std::ofstream(filePath) << "not a socket";

  EXPECT_FALSE(platform::NotifyListenerExists(socketPath));
  {
    Listener listener(socketPath);
    ASSERT_TRUE(listener.ok());
    EXPECT_TRUE(platform::NotifyListenerExists(socketPath));
  }
  // The socket file stays behind, but nobody listens any more.
  EXPECT_FALSE(platform::NotifyListenerExists(socketPath));
  EXPECT_FALSE(platform::NotifyListenerExists(filePath));
  EXPECT_FALSE(platform::NotifyListenerExists(dir.path()));
  EXPECT_FALSE(platform::NotifyListenerExists(""));
  EXPECT_FALSE(platform::NotifyListenerExists(dir.path() + "/" + std::string(200, 'x')));
}

TEST(NotifyTarget, ParseRecordsTheListenerOfTheRealProbe) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ScopedEnv env("XDG_RUNTIME_DIR", dir.path().c_str());
  Listener listener(dir.path() + "/Caller");
  ASSERT_TRUE(listener.ok());

  cmdline::ParseSeams seams;
  seams.resolveNotifyPath = platform::ResolveNotifyPath;
  seams.notifyListenerExists = platform::NotifyListenerExists;
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);

  cmdline::ParseResult found = cmdline::ParseCommandLine("/NOTIFY=Caller /KML_LOG=a.kml", ui, seams);
  ASSERT_TRUE(found.job);
  EXPECT_EQ(found.job->notifyPath, dir.path() + "/Caller");
  EXPECT_TRUE(found.job->notifyListener);

  cmdline::ParseResult missing = cmdline::ParseCommandLine("/NOTIFY=Other /KML_LOG=a.kml", ui, seams);
  ASSERT_TRUE(missing.job);
  EXPECT_EQ(missing.job->notifyClass, "Other");
  EXPECT_FALSE(missing.job->notifyListener);
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
