#pragma once

#include <functional>

// Calls that must run on the application's (UI) thread, made from any
// thread: the OS key store's jobs belong to that thread's event loop.
namespace AppThreadCalls {

// Runs `call` on the application's thread and waits for it, its exception
// thrown again here; on that thread itself it just runs it.
void run(const std::function<void()> &call);

// On the application's thread: runs the calls other threads are waiting on
// now. A UI thread that has to wait for a worker calls this meanwhile.
void runWaiting();

} // namespace AppThreadCalls
