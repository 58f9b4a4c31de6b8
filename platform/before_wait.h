// What must be done before the program waits for anything: queued output is
// handed on, so that nothing written before a wait is still held back while
// the program sleeps, and the terminal view draws the screen as it stands. Every wait of the platform (Delay, WaitForInput and the
// blocking key read built on it) runs these first, in the order they were
// added, so no wait can forget them.
#pragma once

using BeforeWaitHook = void (*)();

// Adds the hook at the end of the list; a hook already there stays where it is.
void AddBeforeWaitHook(BeforeWaitHook hook);
void RemoveBeforeWaitHook(BeforeWaitHook hook);
// Runs the hooks in order (the waits call it; so may a caller that is about
// to block in a wait of its own).
void RunBeforeWaitHooks();
