// The event loop: posted messages and tasks, targets, timers, descriptors, wake-ups.

#include "net/loop/EventLoop.h"

#include "net/loop/LoopMailbox.h"
#include "support/PosixTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/epoll.h>
#include <thread>

namespace corvex::net::posixtest {
namespace {

// Exercises EventLoop through its public calls: handlers made by CreateTarget receive Messages,
// Post and PostTask feed one queue in posting order, Send runs a handler at once, and RunPending
// delivers only what was queued before it started. WatchFd, ModifyFd and StartTimer add descriptor
// and timer sources, and the loop's Fd is readable while any of them has work, which Readable
// checks by polling it with a zero timeout. Run, RunOnce, Quit and Wake are also driven from other
// threads through the per-thread loop that Current returns.
bool Readable(int fd) {
    pollfd probe{fd, POLLIN, 0};
    return ::poll(&probe, 1, 0) == 1;
}

// Opens a pipe whose read end is fds[0] and write end fds[1]; a failed pipe() is recorded by
// EXPECT_EQ but construction goes on.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read = RawFd(fds[0]);
        write = RawFd(fds[1]);
    }
    RawFd read;
    RawFd write;
};

TEST(EventLoopTest, PostedMessagesArriveInPostingOrderAcrossTargets) {
    EventLoop loop;
    std::vector<std::string> seen;
    const TargetId a = loop.CreateTarget(
        [&](Message& m) { seen.push_back(std::string("a").append(std::to_string(m.msg))); });
    const TargetId b = loop.CreateTarget(
        [&](Message& m) { seen.push_back(std::string("b").append(std::to_string(m.msg))); });
    loop.Post(a, Message{1});
    loop.Post(b, Message{2});
    // The task shares the queue with the messages, so it runs third, after b2 and before a3.
    loop.PostTask([&] { seen.push_back("task"); });
    // Message{3, 7, -9} sets msg 3, which HasPending(a, 3) below matches while b has no such
    // message.
    loop.Post(a, Message{3, 7, -9});
    EXPECT_TRUE(loop.HasPending(a));
    EXPECT_TRUE(loop.HasPending(a, 3));
    EXPECT_FALSE(loop.HasPending(b, 3));

    EXPECT_TRUE(loop.RunPending());
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2", "task", "a3"}));
    EXPECT_FALSE(loop.HasPending(a));
    EXPECT_FALSE(loop.RunPending());
}

TEST(EventLoopTest, MessagesForADestroyedTargetAreDropped) {
    EventLoop loop;
    std::vector<std::uint32_t> seen;
    TargetId doomed = 0;
    const TargetId killer = loop.CreateTarget([&](Message& m) {
        seen.push_back(m.msg);
        loop.DestroyTarget(doomed); // its queued message must not arrive
    });
    doomed = loop.CreateTarget([&](Message& m) { seen.push_back(m.msg); });
    const TargetId gone = loop.CreateTarget([&](Message& m) { seen.push_back(m.msg); });
    loop.Post(gone, Message{1});
    // gone is destroyed before the run, so the message already queued for it is dropped.
    loop.DestroyTarget(gone);
    // killer's message is queued ahead of doomed's, so its handler destroys doomed in the middle
    // of the batch and only 2 is seen.
    loop.Post(killer, Message{2});
    loop.Post(doomed, Message{3});
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(loop.TargetExists(doomed));
    Message m{4};
    EXPECT_FALSE(loop.Send(doomed, m));
}

TEST(EventLoopTest, HandlerMayDestroyItsOwnTargetWhileRunning) {
    EventLoop loop;
    int calls = 0;
    TargetId self = 0;
    std::string captured = "kept alive";
    // The handler reads its own copy of captured after DestroyTarget(self), so the handler object
    // must live until it returns.
    self = loop.CreateTarget([&, captured](Message&) {
        ++calls;
        loop.DestroyTarget(self);
        EXPECT_EQ(captured, "kept alive") << "the running handler survives its own removal";
    });
    loop.Post(self, Message{1});
    // The second message is still queued when the first destroys the target, so it is dropped and
    // calls stays 1.
    loop.Post(self, Message{2});
    loop.RunPending();
    EXPECT_EQ(calls, 1);
}

TEST(EventLoopTest, SendRunsTheHandlerAtOnceAndLetsItAnswer) {
    EventLoop loop;
    const TargetId target = loop.CreateTarget([](Message& m) { m.result = m.lParam * 2; });
    Message m{5, 0, 21};
    EXPECT_TRUE(loop.Send(target, m));
    EXPECT_EQ(m.result, 42);
}

TEST(EventLoopTest, RunPendingTakesOnlyWhatWasQueuedBeforeIt) {
    EventLoop loop;
    int calls = 0;
    TargetId target = 0;
    target = loop.CreateTarget([&](Message& m) {
        ++calls;
        loop.Post(target, m); // a handler that always posts again
    });
    loop.Post(target, Message{1});
    // Only the message queued before this call is delivered; the one posted from inside waits for
    // the next RunPending, so a self-posting handler cannot keep one call looping.
    loop.RunPending();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Readable(loop.Fd())) << "the re-posted message is still signalled";
    loop.RunPending();
    EXPECT_EQ(calls, 2);
    loop.DestroyTarget(target);
}

TEST(EventLoopTest, NestedRunInsideAHandlerDeliversEachMessageOnce) {
    EventLoop loop;
    std::vector<std::uint32_t> seen;
    const TargetId target = loop.CreateTarget([&](Message& m) {
        seen.push_back(m.msg);
        if (m.msg == 1) {
            loop.RunPending(); // a message pump inside a handler
        }
    });
    for (std::uint32_t i = 1; i <= 4; ++i) {
        loop.Post(target, Message{i});
    }
    // The nested pump inside message 1 delivers 2 to 4; the outer call must not deliver them
    // again, and the extra call below shows nothing is left to repeat.
    loop.RunPending();
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(EventLoopTest, FdIsReadableExactlyWhileWorkIsPending) {
    EventLoop loop;
    const TargetId target = loop.CreateTarget([](Message&) {});
    EXPECT_FALSE(Readable(loop.Fd()));
    loop.Post(target, Message{1});
    EXPECT_TRUE(Readable(loop.Fd()));
    loop.RunPending();
    EXPECT_FALSE(Readable(loop.Fd()));

    Pipe pipe;
    int ready = 0;
    loop.WatchFd(pipe.read.get(), EPOLLIN, [&](std::uint32_t) { ++ready; });
    EXPECT_FALSE(Readable(loop.Fd()));
    pipe.write.Write("x");
    EXPECT_TRUE(Readable(loop.Fd()));
    loop.RunPending();
    EXPECT_EQ(ready, 1);
    // The handler never reads the byte, so the pipe stays readable; only unwatching it clears the
    // loop's Fd.
    loop.UnwatchFd(pipe.read.get());
    EXPECT_FALSE(Readable(loop.Fd()));
}

TEST(EventLoopTest, DescriptorsAreLevelTriggeredAndEventsZeroWatchesNothing) {
    EventLoop loop;
    Pipe pipe;
    std::vector<std::uint32_t> seen;
    loop.WatchFd(pipe.read.get(), EPOLLIN, [&](std::uint32_t events) { seen.push_back(events); });
    pipe.write.Write("x");
    // The handler does not read the byte, so the second call reports the pipe again.
    loop.RunPending();
    loop.RunPending();
    EXPECT_EQ(seen.size(), 2u) << "still readable, so reported again";

    pipe.write.Close(); // a hang-up, which epoll reports even unasked
    // With events 0 even the hang-up is not reported, so RunPending finds nothing.
    loop.ModifyFd(pipe.read.get(), 0);
    EXPECT_FALSE(loop.RunPending());
    loop.ModifyFd(pipe.read.get(), EPOLLIN);
    loop.RunPending();
    ASSERT_EQ(seen.size(), 3u);
    // After EPOLLIN is asked for again, the closed write end shows up as EPOLLHUP in the events.
    EXPECT_NE(seen.back() & EPOLLHUP, 0u);
    loop.UnwatchFd(pipe.read.get());
}

TEST(EventLoopTest, HandlersMayUnwatchThemselvesAndOthersInTheSameBatch) {
    EventLoop loop;
    Pipe first;
    Pipe second;
    int calls = 0;
    const auto unwatchBoth = [&](std::uint32_t) {
        ++calls;
        loop.UnwatchFd(first.read.get());
        loop.UnwatchFd(second.read.get());
    };
    loop.WatchFd(first.read.get(), EPOLLIN, unwatchBoth);
    loop.WatchFd(second.read.get(), EPOLLIN, unwatchBoth);
    first.write.Write("x");
    second.write.Write("y");
    // Both pipes are ready in one batch; whichever handler runs first unwatches both, so the other
    // readiness must be skipped.
    loop.RunPending();
    EXPECT_EQ(calls, 1) << "the second readiness of the batch belongs to an unwatched fd";
    EXPECT_FALSE(loop.RunPending());
}

TEST(EventLoopTest, RepeatingTimerStopsFromInsideItsOwnTick) {
    EventLoop loop;
    int ticks = 0;
    TimerId timer = 0;
    timer = loop.StartTimer(1ms, [&] {
        if (++ticks == 3) {
            loop.StopTimer(timer);
        }
    });
    int clockTicks = 0;
    const TimerId clock = loop.StartTimer(1ms, [&] { ++clockTicks; });
    const auto end = std::chrono::steady_clock::now() + kPatience;
    // Runs until the first timer has ticked 3 times and the second at least 5 more than that,
    // leaving room for a stray fourth tick, or until kPatience runs out.
    while ((ticks < 3 || clockTicks < ticks + 5) && std::chrono::steady_clock::now() < end) {
        loop.RunOnce(100ms);
    }
    loop.StopTimer(clock);
    EXPECT_EQ(ticks, 3) << "no tick after the stop, while another timer went on";
    // 8 is 3 + 5, the loop's own stop condition, so a pass shows the loop did not end by running
    // out of time.
    EXPECT_GE(clockTicks, 8);
}

TEST(EventLoopTest, PostFromAnotherThreadWakesAWaitingLoop) {
    // Current is this thread's loop, shared with other tests that use it, so the target is
    // destroyed at the end.
    EventLoop& loop = EventLoop::Current();
    std::vector<std::uintptr_t> seen;
    const TargetId target = loop.CreateTarget([&](Message& m) { seen.push_back(m.wParam); });
    std::thread poster([&] {
        for (std::uintptr_t i = 0; i < 100; ++i) {
            loop.Post(target, Message{1, i});
        }
    });
    while (seen.size() < 100) {
        // A negative wait blocks until work arrives; the other thread's posts wake it, and the
        // wParam check below shows they arrive in posting order.
        loop.RunOnce(std::chrono::milliseconds(-1));
    }
    poster.join();
    for (std::uintptr_t i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    loop.DestroyTarget(target);
}

TEST(EventLoopTest, WakeAndQuitFromAnotherThreadEndRun) {
    EventLoop& loop = EventLoop::Current();
    // Wake may happen before RunOnce starts waiting, and the test needs that earlier wake to still
    // end the wait; Quit below may likewise come before Run.
    std::thread waker([&] { loop.Wake(); });
    loop.RunOnce(std::chrono::milliseconds(-1)); // returns once woken
    waker.join();

    std::thread quitter([&] { loop.Quit(); });
    loop.Run();
    quitter.join();
    EXPECT_FALSE(loop.QuitRequested()) << "Run consumes the request";
}

TEST(EventLoopTest, QuitInsideAHandlerIsVisibleUntilRunReturns) {
    EventLoop loop;
    bool seenInside = false;
    const TargetId target = loop.CreateTarget([&](Message&) {
        loop.Quit();
        // The request is already visible inside the handler, and Run clears it when it returns.
        seenInside = loop.QuitRequested();
    });
    loop.Post(target, Message{1});
    loop.Run();
    EXPECT_TRUE(seenInside);
    EXPECT_FALSE(loop.QuitRequested());
}

TEST(EventLoopTest, EachThreadHasItsOwnCurrentLoop) {
    EventLoop* other = nullptr;
    std::thread thread([&] { other = &EventLoop::Current(); });
    thread.join();
    EXPECT_NE(other, &EventLoop::Current());
    EXPECT_EQ(&EventLoop::Current(), &EventLoop::Current());
}

TEST(EventLoopTest, MailboxOutlivesItsLoopAndThenDropsWhatIsPosted) {
    std::shared_ptr<LoopMailbox> mailbox;
    {
        EventLoop loop;
        mailbox = loop.Mailbox();
        EXPECT_TRUE(mailbox->LoopAlive());
        mailbox->PostTask([] {});
    }
    EXPECT_FALSE(mailbox->LoopAlive());
    bool ran = false;
    // Once LoopAlive is false, PostTask, Post and Wake do nothing: the task never runs and no
    // message is held for target 1.
    mailbox->PostTask([&] { ran = true; });
    mailbox->Post(1, Message{1});
    mailbox->Wake();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(mailbox->HasPending(1, 0));
}

} // namespace
} // namespace corvex::net::posixtest
