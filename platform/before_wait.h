// SPDX-License-Identifier: MIT
// What must be done before the program waits for anything: queued output is
// handed on, so that nothing written before a wait is still held back while
// the program sleeps, and the terminal view draws the screen as it stands.
// Every wait of the platform goes through WaitForEvents (platform/clock.h),
// which runs these first, so no wait can forget them.
#pragma once

namespace doorkit {

using BeforeWaitHook = void (*)();

// What a hook does decides when it runs: every hook that hands output on
// (the caller's line) before every hook that draws (the sysop's view), so the
// caller's answer never waits for the sysop's screen, whichever was set up
// first; within a stage, in the order added.
enum class BeforeWaitStage { HandOutput, Draw };

// Adds the hook at the end of its stage; a hook already there stays where it is.
void AddBeforeWaitHook(BeforeWaitHook hook, BeforeWaitStage stage);
void RemoveBeforeWaitHook(BeforeWaitHook hook);
// Runs the hooks in order (the waits call it; so may a caller that is about
// to block in a wait of its own).
void RunBeforeWaitHooks();
// Runs only the hooks of one stage: the program stop hands the caller's
// output on this way before anything else of the end is done.
void RunBeforeWaitHooks(BeforeWaitStage stage);

}  // namespace doorkit
