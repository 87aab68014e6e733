// SPDX-License-Identifier: MIT
// One delivery per printer port: the lock for each base and who may take it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "device/portlock.h"
#include "port/tests/lockholder.h"
#include "testsupport/childprocess.h"
#include "testsupport/scratchdir.h"

namespace {

// A child that holds the lock of Base in Dir, as whoever runs the test, until H is stopped.
void Hold(THolder& H, std::uint16_t Base, const std::string& Dir,
          TPortLock::TPurpose Purpose = TPortLock::TPurpose::Delivery)
{
    Hold(H, [&] { return TPortLock::Take(Base, Dir, ::geteuid(), Purpose); });
}

// In a scratch directory of whoever runs it, root or not. Whichever holds the port, a delivery
// or the brief probe of the list, excludes the other and is named as what it is.
TEST(PortLock, ASecondTakerIsToldWhoHoldsThePortUntilItEnds)
{
    using P = TPortLock::TPurpose;
    const struct {
        P First, Second;
        const char* Says; // before " (process N)"
    } Cases[] = {
        {P::Delivery, P::Delivery, "The printer port at 0x0378 is in use by another delivery"},
        {P::Delivery, P::Probe, "The printer port at 0x0378 is in use by another delivery"},
        {P::Probe, P::Delivery, "The printer port at 0x0378 is being probed by another run of skarvello-cli ports"},
        {P::Probe, P::Probe, "The printer port at 0x0378 is being probed by another run of skarvello-cli ports"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Says);
        TScratchDir Dir;
        {
            THolder First;
            Hold(First, 0x378, Dir.Path(), C.First);
            const TPortLock Second = TPortLock::Take(0x378, Dir.Path(), ::geteuid(), C.Second);
            EXPECT_EQ(Second.State(), TPortLock::TState::InUse);
            EXPECT_EQ(Second.Holder(), First.Pid);
            EXPECT_EQ(Second.Message(), C.Says + std::string(" (process ") + std::to_string(First.Pid) + ")");
            // Another port is free meanwhile.
            EXPECT_EQ(TPortLock::Take(0x278, Dir.Path(), ::geteuid(), C.Second).State(),
                      TPortLock::TState::Held);
        }
        // The first ended: the file it left is free, and stays the one lock file.
        EXPECT_EQ(TPortLock::Take(0x378, Dir.Path(), ::geteuid(), C.Second).State(), TPortLock::TState::Held);
        struct stat St {};
        ASSERT_EQ(::stat(Dir.File("0x0378.lock").c_str(), &St), 0);
        EXPECT_TRUE(S_ISREG(St.st_mode));
        EXPECT_EQ(St.st_mode & 0777, 0660u);
    }
}

// A lock over the whole file, as an earlier version took it, still excludes both, and is taken
// for a delivery's.
TEST(PortLock, AWholeFileLockStillHoldsThePort)
{
    TScratchDir Dir;
    const int Fd = ::open(Dir.File("0x0378.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    ASSERT_GE(Fd, 0);
    struct flock Lock {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(Fd, F_SETLK, &Lock), 0);
    const std::string Said = RunInChild([&] {
        std::string Out;
        for (const auto Purpose : {TPortLock::TPurpose::Delivery, TPortLock::TPurpose::Probe})
            Out += TPortLock::Take(0x378, Dir.Path(), ::geteuid(), Purpose).Message() + "\n";
        return Out;
    });
    ::close(Fd);
    const std::string Line =
        "The printer port at 0x0378 is in use by another delivery (process " + std::to_string(::getpid()) + ")\n";
    EXPECT_EQ(Said, Line + Line);
}

// Only a directory of root's that others cannot write, and in it only a plain file of root's or
// of the directory's group, reached without following a link: anyone else could otherwise
// make a lock that stops every delivery, or one that lets two run at once.
TEST(PortLock, APlaceOthersCouldPrepareIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other owners";
    const struct {
        const char* Name;
        std::function<void(const TScratchDir&, const std::string& Locks)> Prepare;
        const char* Says; // after "Cannot lock the printer port at 0x0378 for the delivery: <path>"
    } Cases[] = {
        {"others may write the directory", [](auto&, auto& L) { ::chmod(L.c_str(), 0777); },
         " is not a directory owned by root that others cannot write"},
        {"the directory is a user's", [](auto&, auto& L) { (void)!::chown(L.c_str(), 65534, 0); },
         " is not a directory owned by root that others cannot write"},
        {"the directory is a link",
         [](auto& D, auto& L) {
             const std::string Real = D.MakeDirectory("real");
             ::rmdir(L.c_str());
             (void)!::symlink(Real.c_str(), L.c_str());
         },
         ": Not a directory"},
        {"the lock file is a link",
         [](auto& D, auto& L) {
             (void)!::symlink(D.Write("target", "").c_str(), (L + "/0x0378.lock").c_str());
         },
         "/0x0378.lock: Too many levels of symbolic links"},
        {"the lock file has a second name",
         [](auto& D, auto& L) { (void)!::link(D.Write("other", "").c_str(), (L + "/0x0378.lock").c_str()); },
         "/0x0378.lock has more than one name; an administrator may remove it"},
        {"the lock file is a user's",
         [](auto&, auto& L) {
             const std::string F = L + "/0x0378.lock";
             ::close(::open(F.c_str(), O_CREAT | O_WRONLY, 0600));
             (void)!::chown(F.c_str(), 65534, 65534);
         },
         "/0x0378.lock is not a regular file of root or of the directory's group; an administrator may "
         "remove it"},
        {"the lock file is a FIFO", [](auto&, auto& L) { ::mkfifo((L + "/0x0378.lock").c_str(), 0660); },
         "/0x0378.lock is not a regular file of root or of the directory's group; an administrator may "
         "remove it"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScratchDir Dir;
        const std::string Locks = Dir.MakeDirectory("locks");
        C.Prepare(Dir, Locks);
        const TPortLock L = TPortLock::Take(0x378, Locks);
        EXPECT_EQ(L.State(), TPortLock::TState::Failed);
        EXPECT_EQ(L.Message(), "Cannot lock the printer port at 0x0378 for the delivery: " + Locks + C.Says);
    }
    // A second name for one of root's files: the refusal leaves that file's group and mode alone,
    // or the port's group could read and write it.
    TScratchDir Dir;
    const std::string Locks = Dir.MakeDirectory("locks");
    ASSERT_EQ(::chown(Locks.c_str(), 0, 65534), 0);
    const std::string Roots = Dir.Write("roots", "secret");
    ASSERT_EQ(::chmod(Roots.c_str(), 0600), 0);
    ASSERT_EQ(::link(Roots.c_str(), (Locks + "/0x0378.lock").c_str()), 0);
    EXPECT_EQ(TPortLock::Take(0x378, Locks).State(), TPortLock::TState::Failed);
    struct stat St {};
    ASSERT_EQ(::stat(Roots.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0600u);
    EXPECT_EQ(St.st_gid, 0u);
}

// A user outside the port's group can neither make a lock file in the directory the package
// makes (root's, the group's, 1770) nor open one a member made.
TEST(PortLock, AUserOutsideTheGroupCannotMakeOrHoldIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    TScratchDir Dir;
    const std::string Locks = Dir.MakeDirectory("locks");
    ASSERT_EQ(::chown(Locks.c_str(), 0, 4242), 0);
    ASSERT_EQ(::chmod(Locks.c_str(), 01770), 0);
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Made = RunInChild([&] {
        const TPortLock L = TPortLock::Take(0x278, Locks);
        return std::to_string(int(L.State() == TPortLock::TState::Held));
    });
    EXPECT_EQ(Made, "1");
    for (const std::uint16_t Base : {0x278, 0x378}) {
        const std::string Said = RunInChild([&] {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                return std::string("no");
            const TPortLock L = TPortLock::Take(Base, Locks);
            return std::to_string(int(L.State())) + " " + L.Message();
        });
        const std::string Name = Base == 0x278 ? "0x0278" : "0x0378";
        EXPECT_EQ(Said, "2 Cannot lock the printer port at " + Name + " for the delivery: " + Locks +
                            ": Permission denied");
    }
    struct stat St {};
    EXPECT_NE(::stat((Locks + "/0x0378.lock").c_str(), &St), 0);
}

// Where no package made the directory, root's run makes it, for root alone without the group.
TEST(PortLock, RootMakesAMissingDirectory)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TScratchDir Dir;
    const std::string Locks = Dir.File("run");
    EXPECT_EQ(TPortLock::Take(0x378, Locks).State(), TPortLock::TState::Held);
    struct stat St {};
    ASSERT_EQ(::lstat(Locks.c_str(), &St), 0);
    EXPECT_TRUE(S_ISDIR(St.st_mode));
    EXPECT_EQ(St.st_uid, 0u);
    // With the group, members share it, and the sticky bit keeps each from removing another's
    // lock to take the port beside it.
    const struct group* Group = ::getgrnam(PortGroup);
    EXPECT_EQ(St.st_mode & 07777, Group != nullptr ? 01770u : 0755u);
    if (Group != nullptr) {
        EXPECT_EQ(St.st_gid, Group->gr_gid);
    }
}

} // namespace
