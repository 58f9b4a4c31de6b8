// SPDX-License-Identifier: MIT
// The order of what runs before a wait: output is handed on before anything
// is drawn, whichever was set up first, so the caller's answer never waits
// for the sysop's screen.
#include "doorkit/platform/before_wait.h"

#include <gtest/gtest.h>

#include <string>

using namespace doorkit;

namespace {

std::string gRan;
void Draw() { gRan += "d"; }
void Line() { gRan += "l"; }
void Other() { gRan += "o"; }

TEST(BeforeWait, OutputIsHandedOnBeforeAnythingIsDrawn) {
  gRan.clear();
  AddBeforeWaitHook(Draw, BeforeWaitStage::Draw);  // the view started first
  AddBeforeWaitHook(Line, BeforeWaitStage::HandOutput);
  AddBeforeWaitHook(Line, BeforeWaitStage::HandOutput);  // once only
  AddBeforeWaitHook(Other, BeforeWaitStage::HandOutput);
  RunBeforeWaitHooks();
  EXPECT_EQ(gRan, "lod");
  RemoveBeforeWaitHook(Line);
  gRan.clear();
  RunBeforeWaitHooks();
  EXPECT_EQ(gRan, "od");
  RemoveBeforeWaitHook(Other);
  RemoveBeforeWaitHook(Draw);
  gRan.clear();
  RunBeforeWaitHooks();
  EXPECT_EQ(gRan, "");
}

}  // namespace
