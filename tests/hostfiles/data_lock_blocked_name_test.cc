// SPDX-License-Identifier: MIT
// A lock name that is taken by something other than a lock file: the lock
// cannot be made there, and the caller goes on instead of trying forever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "hostfiles/data_lock.h"
#include "support/platform_state.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

int gCreations = 0;
int gWaits = 0;

// Ends a lock that would otherwise retry for ever.
void CountCreations() {
  if (++gCreations > 20) throw std::runtime_error("lock creation retried without end");
}
void CountWaits(int waits) { gWaits = waits; }

TEST(DataLockBlockedName, NameTakenByNoFileIsGivenUpAtOnce) {
  struct Case {
    const char* what;
    void (*make)(const std::string& lock, const std::string& dir);
  };
  const Case cases[] = {
      {"directory", [](const std::string& lock, const std::string&) { fs::create_directory(lock); }},
      {"dangling link",
       [](const std::string& lock, const std::string& dir) { fs::create_symlink(dir + "gone", lock); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::ScratchDir scratch("zz_lockname");
    support::ResetPlatformState({10, 0, 0, 0});
    const std::string data = scratch / "player.dat";
    const std::string lock = scratch / "player.daX";
    std::ofstream(data, std::ios::binary) << "records";
    c.make(lock, scratch.slash());
    gCreations = gWaits = 0;
    SetLockCreateObserverForTests(CountCreations);
    SetLockWaitObserverForTests(CountWaits);
    EXPECT_NO_THROW(LockDataFile(data, true));
    SetLockCreateObserverForTests(nullptr);
    SetLockWaitObserverForTests(nullptr);
    EXPECT_EQ(gCreations, 1);
    EXPECT_EQ(gWaits, 0);
    EXPECT_TRUE(fs::is_symlink(lock) || fs::is_directory(lock));  // left as it was
    EXPECT_EQ(support::ReadFile(data), "records");
    support::RestorePlatformState();
  }
}

}  // namespace
