// The second copy of the program is played by this test program itself, run
// again with "--hold NAME": it takes the guard, tells the first process by a
// named event, and keeps it until told to end. Its exit code says whether it
// got the name. Run with "--hold-run NAME" it takes the guard of a whole run,
// as the program's entry does, and looks as it ends whether the name is still
// taken.
#include "PrevInst.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

constexpr int ExitHeld = 10;
constexpr int ExitRefused = 20;
constexpr int ExitBroken = 30;
constexpr DWORD Patience = 30000; // ms; only to keep a broken run from hanging

std::string HeldEventName(const std::string& name) {
    return name + "-held";
}
std::string ReleaseEventName(const std::string& name) {
    return name + "-release";
}

int HoldAsSecondProcess(const std::string& name) {
    const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, HeldEventName(name).c_str());
    const HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, ReleaseEventName(name).c_str());
    if (held == nullptr || release == nullptr)
        return ExitBroken;
    TPrevInst guard;
    if (guard.Check(name) == nullptr)
        return ExitRefused;
    SetEvent(held);
    WaitForSingleObject(release, Patience);
    return ExitHeld; // ending the process lets the name go
}

std::string HeldAtExitEventName(const std::string& name) {
    return name + "-held-at-exit";
}

bool SemaphoreExists(const std::string& name);

// Made before main, so destroyed after everything made later: the last look
// of the process, once its own destructors have run.
struct TLookAtExit {
    std::string name;
    TLookAtExit() = default;
    TLookAtExit(const TLookAtExit&) = delete;
    TLookAtExit& operator=(const TLookAtExit&) = delete;
    ~TLookAtExit() {
        if (name.empty() || !SemaphoreExists(name))
            return;
        if (const HANDLE held =
                OpenEventA(EVENT_MODIFY_STATE, FALSE, HeldAtExitEventName(name).c_str())) {
            SetEvent(held);
            CloseHandle(held);
        }
    }
};
TLookAtExit LookAtExit;

int HoldRunAsSecondProcess(const std::string& name) {
    LookAtExit.name = name;
    return HoldInstanceGuard(name) != nullptr ? ExitHeld : ExitRefused;
}

std::string UniqueName(std::string_view what) {
    return "OstrelleGuardTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::string(what);
}

// Another process that takes the name and keeps it until Finish.
class TSecondProcess {
public:
    explicit TSecondProcess(const std::string& name, const char* how = "--hold")
        : held_(CreateEventA(nullptr, TRUE, FALSE, HeldEventName(name).c_str())),
          release_(CreateEventA(nullptr, TRUE, FALSE, ReleaseEventName(name).c_str())) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        // Appended piece by piece: GCC 12 at -O3 for 32 bits warns falsely
        // (-Wrestrict) about a literal added to a std::string temporary.
        std::string commandLine = "\"";
        commandLine += self;
        commandLine += "\" ";
        commandLine += how;
        commandLine += " ";
        commandLine += name;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            process_.reset(info.hProcess);
        }
    }
    TSecondProcess(const TSecondProcess&) = delete;
    TSecondProcess& operator=(const TSecondProcess&) = delete;
    ~TSecondProcess() {
        if (process_)
            Finish();
    }

    bool Started() const { return process_ != nullptr; }

    // True once the other process holds the name; false when it ended instead.
    bool Holds() const {
        const HANDLE either[] = {held_.get(), process_.get()};
        return WaitForMultipleObjects(2, either, FALSE, Patience) == WAIT_OBJECT_0;
    }

    // Lets the other process end and gives its exit code.
    DWORD Finish() {
        SetEvent(release_.get());
        DWORD code = ExitBroken;
        if (WaitForSingleObject(process_.get(), Patience) == WAIT_OBJECT_0)
            GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    UniqueHandle held_;
    UniqueHandle release_;
    UniqueHandle process_;
};

bool SemaphoreExists(const std::string& name) {
    const UniqueHandle semaphore(OpenSemaphoreA(SYNCHRONIZE, FALSE, name.c_str()));
    return semaphore.get() != nullptr;
}

TEST(PrevInst, TheProgramsNameIsHeldByOneGuardAtATime) {
    TPrevInst first;
    TPrevInst second;
    ASSERT_NE(first.Check(InstanceName), nullptr);
    EXPECT_EQ(second.Check(InstanceName), nullptr);
    EXPECT_EQ(second.Check(InstanceName), nullptr);
    first.Release();
    // The refused checks kept nothing open that would keep the name alive.
    EXPECT_FALSE(SemaphoreExists(InstanceName));
    EXPECT_NE(second.Check(InstanceName), nullptr);
}

TEST(PrevInst, CheckingAgainReleasesWhatTheGuardHeld) {
    const std::string name = UniqueName("again");
    TPrevInst guard;
    const HANDLE firstHandle = guard.Check(name);
    ASSERT_NE(firstHandle, nullptr);
    EXPECT_NE(guard.Check(name), nullptr);
    TPrevInst other;
    EXPECT_EQ(other.Check(name), nullptr);
}

TEST(PrevInst, DestroyingTheGuardLetsTheNameGo) {
    const std::string name = UniqueName("destroy");
    {
        TPrevInst guard;
        ASSERT_NE(guard.Check(name), nullptr);
        EXPECT_TRUE(SemaphoreExists(name));
    }
    EXPECT_FALSE(SemaphoreExists(name));
    TPrevInst next;
    EXPECT_NE(next.Check(name), nullptr);
}

TEST(PrevInst, ASecondProcessIsRefusedWhileTheFirstHoldsTheName) {
    const std::string name = UniqueName("refused");
    TPrevInst guard;
    ASSERT_NE(guard.Check(name), nullptr);
    TSecondProcess second(name);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Finish(), static_cast<DWORD>(ExitRefused));
    guard.Release();
    TSecondProcess third(name);
    ASSERT_TRUE(third.Started());
    EXPECT_TRUE(third.Holds());
    EXPECT_EQ(third.Finish(), static_cast<DWORD>(ExitHeld));
}

TEST(PrevInst, TheNameIsFreeAgainWhenTheHoldingProcessEnds) {
    const std::string name = UniqueName("ended");
    TPrevInst guard;
    {
        TSecondProcess first(name);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(first.Holds());
        EXPECT_EQ(guard.Check(name), nullptr);
        EXPECT_EQ(first.Finish(), static_cast<DWORD>(ExitHeld));
    }
    EXPECT_NE(guard.Check(name), nullptr);
}

// A guard freed as the process ends would let a copy started meanwhile run
// beside the one still ending.
TEST(PrevInst, TheGuardOfARunStaysTakenUntilTheProcessHasEnded) {
    const std::string name = UniqueName("run");
    const UniqueHandle heldAtExit(
        CreateEventA(nullptr, TRUE, FALSE, HeldAtExitEventName(name).c_str()));
    ASSERT_NE(heldAtExit.get(), nullptr);
    {
        TSecondProcess run(name, "--hold-run");
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Finish(), static_cast<DWORD>(ExitHeld));
    }
    EXPECT_EQ(WaitForSingleObject(heldAtExit.get(), 0), WAIT_OBJECT_0)
        << "the name was let go before the process's last destructor ran";
    EXPECT_FALSE(SemaphoreExists(name)) << "the name outlived the process";

    TPrevInst guard;
    ASSERT_NE(guard.Check(name), nullptr);
    TSecondProcess refused(name, "--hold-run");
    ASSERT_TRUE(refused.Started());
    EXPECT_EQ(refused.Finish(), static_cast<DWORD>(ExitRefused));
}

TEST(PrevInst, ANameOf255CharactersIsTakenAndALongerOneRefusedWithoutCreatingAnything) {
    std::string longName = UniqueName("long-");
    longName.resize(TPrevInst::MaxNameLength + 1, 'x');
    const std::string longest = longName.substr(0, TPrevInst::MaxNameLength);

    TPrevInst refused;
    EXPECT_EQ(refused.Check(longName), nullptr);
    // Neither the name nor a shortened form of it came into being.
    EXPECT_FALSE(SemaphoreExists(longName));
    EXPECT_FALSE(SemaphoreExists(longest));

    TPrevInst guard;
    ASSERT_NE(guard.Check(longest), nullptr);
    EXPECT_TRUE(SemaphoreExists(longest));
    TPrevInst other;
    EXPECT_EQ(other.Check(longest), nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--hold")
        return HoldAsSecondProcess(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--hold-run")
        return HoldRunAsSecondProcess(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
