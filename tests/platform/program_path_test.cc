// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "doorkit/platform/program_path.h"

using namespace doorkit;

namespace {

// Checks how a program path is cut to its directory, and the running program's own directory. A
// file directly under the root gives an empty string, just like a bare name.
TEST(ProgramPath, DirectoryWithoutTrailingSlash) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {{"/doors/pet/ZEZERAD", "/doors/pet"}, {"/ZEZERAD", ""}, {"ZEZERAD", ""},
               {"/a b/Pet Shop/zezerad", "/a b/Pet Shop"}};
  for (const Case& c : cases) EXPECT_EQ(DirectoryOfPath(c.path), c.dir) << c.path;
}

TEST(ProgramPath, TheRunningExecutablesDirectory) {
  // Linux links this to the running executable.
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(ProgramDirectory(), self.parent_path().string());
}

}  // namespace
