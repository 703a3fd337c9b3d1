// The file system calls on Windows, run under Wine: names looked up only in the held folder,
// renames that replace and keep the file, links that never replace, removal, bounded reads,
// and locks that exclude other handles and processes and end with a killed holder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "os/file_system.h"
#include "os/windows/wide.h"

namespace {

// Exercises the folder-relative file calls on real files, with a new temporary folder for each
// test. The fixture opens that folder as folder_ and its helpers go through the calls under test,
// while path_ is for plain Win32 calls that set up, move or clear the folder. The lock test also
// needs a second process, so it starts this same program with --hold-lock, and wmain then runs
// HoldLock instead of the tests. wmain must fill gProgram before the tests run, because the lock
// test builds its command line from it.
std::wstring gProgram;  // this test's own path, to start a second process of it

class WindowsFileSystem : public testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // GetTempPathW ends its result with a backslash, so the name follows directly. The process
        // id keeps simultaneous runs apart and the test name keeps the tests of one run apart, as
        // in egg-fs-1234-ALinkNeverReplaces.
        path_ = std::wstring(base) + L"egg-fs-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                WideFromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        // This fails if the folder exists already, so a test cannot start among files left by an
        // earlier run.
        ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr)) << GetLastError();
        ErrorOr<std::shared_ptr<Folder>> folder = Folder::Open(Utf8FromWide(path_));
        ASSERT_FALSE(folder.is_error()) << folder.error().message();
        folder_ = folder.release_value();
    }
    void TearDown() override {
        // The fixture lets go of the folder first, because Windows keeps a removed folder until
        // its last handle closes.
        folder_.reset();
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        while (search != INVALID_HANDLE_VALUE) {
            // Each entry is tried as a file and then as a folder, and the call that does not fit
            // simply fails. This goes one level deep: a subfolder with something in it would stay.
            DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
            RemoveDirectoryW((path_ + L"\\" + found.cFileName).c_str());
            if (!FindNextFileW(search, &found))
                break;
        }
        // The search holds the folder open too, so it ends before the folder is removed.
        FindClose(search);
        RemoveDirectoryW(path_.c_str());
    }

    // The name must not exist yet. A failed ASSERT here leaves only this helper: the test is
    // marked as failed but runs on.
    void Write(const std::string &name, const std::string &bytes) {
        ErrorOr<SystemFile> file = CreateNew(*folder_, name);
        ASSERT_FALSE(file.is_error()) << name << ": " << file.error().message();
        ASSERT_FALSE(WriteAll(file.value(), bytes).is_error());
    }
    // An error comes back as its message in parentheses, so the caller's comparison fails and
    // prints the reason.
    std::string Read(const std::string &name) {
        ErrorOr<SystemFile> file = OpenToRead(*folder_, name);
        if (file.is_error())
            return "(" + file.error().message() + ")";
        ErrorOr<std::string> text = ReadAtMost(file.value(), 1 << 20);
        return text.is_error() ? "(" + text.error().message() + ")" : text.value();
    }
    // An error and a missing name both fail the test, and the default status returned then spares
    // the caller from reading an empty optional.
    FileStatus Stat(const std::string &name) {
        ErrorOr<std::optional<FileStatus>> status = StatAt(*folder_, name);
        EXPECT_FALSE(status.is_error()) << name;
        EXPECT_TRUE(!status.is_error() && status.value()) << name << " is missing";
        return !status.is_error() && status.value() ? *status.value() : FileStatus{};
    }

    std::wstring path_;
    std::shared_ptr<Folder> folder_;
};

TEST_F(WindowsFileSystem, StatesWhatANameIsAndRefusesPaths) {
    Write("file.txt", "12345");
    CreateDirectoryW((path_ + L"\\sub").c_str(), nullptr);
    const FileStatus file = Stat("file.txt");
    EXPECT_EQ(file.type, FileStatus::Type::kRegular);
    EXPECT_EQ(file.size, 5u);
    EXPECT_TRUE(file.ownedByUser);
    EXPECT_EQ(Stat("sub").type, FileStatus::Type::kFolder);
    // A missing name is an answer, not an error: the call succeeds and its optional is empty.
    ErrorOr<std::optional<FileStatus>> missing = StatAt(*folder_, "missing.txt");
    ASSERT_FALSE(missing.is_error());
    EXPECT_FALSE(missing.value());
    // A name that is a path, or a stream of a file, reaches beyond the folder's own names.
    for (const char *path :
         {"sub\\file.txt", "sub/file.txt", "..", ".", "file.txt:stream", "..\\file.txt", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(IsNameInFolder(path));
        EXPECT_TRUE(StatAt(*folder_, path).is_error());
        EXPECT_TRUE(OpenToRead(*folder_, path).is_error());
        EXPECT_TRUE(CreateNew(*folder_, path).is_error());
        EXPECT_TRUE(RemoveAt(*folder_, path).is_error());
        // The source exists and is a plain name, so only the target can be the cause of the
        // refusal.
        EXPECT_TRUE(RenameAt(*folder_, "file.txt", *folder_, path).is_error());
    }
    EXPECT_TRUE(IsNameInFolder("file.txt"));
    // The file still has its name and bytes after all the refused renames.
    EXPECT_EQ(Read("file.txt"), "12345");
}

TEST_F(WindowsFileSystem, NamesAreFoundInTheHeldFolderWhereverItMoves) {
    Write("file.txt", "here");
    const std::wstring moved = path_ + L"-moved";
    // The folder moves while folder_ holds it. A lookup through the old path would now find
    // nothing.
    ASSERT_TRUE(MoveFileW(path_.c_str(), moved.c_str())) << GetLastError();
    EXPECT_EQ(Read("file.txt"), "here");
    // TearDown works by path_, so the folder has to be back under its first name.
    MoveFileW(moved.c_str(), path_.c_str());
}

TEST_F(WindowsFileSystem, CreateNewNeverOpensAnExistingFile) {
    Write("file.txt", "old");
    EXPECT_TRUE(CreateNew(*folder_, "file.txt").is_error());
    EXPECT_TRUE(CreateNew(*folder_, "FILE.TXT").is_error()) << "names differ only in case";
    // The refused calls must not have emptied the file either.
    EXPECT_EQ(Read("file.txt"), "old");
}

TEST_F(WindowsFileSystem, ARenameReplacesAndKeepsTheFile) {
    Write("new.tmp", "new");
    Write("target.txt", "old");
    // Taken before the rename, to show afterwards that the target is the same file and not a copy
    // of its bytes.
    const uint64_t inode = Stat("new.tmp").inode;
    ASSERT_FALSE(RenameAt(*folder_, "new.tmp", *folder_, "target.txt").is_error());
    EXPECT_EQ(Read("target.txt"), "new");
    EXPECT_EQ(Stat("target.txt").inode, inode);
    EXPECT_FALSE(StatAt(*folder_, "new.tmp").value());
    EXPECT_TRUE(RenameAt(*folder_, "new.tmp", *folder_, "target.txt").is_error());
}

TEST_F(WindowsFileSystem, ALinkNeverReplaces) {
    Write("a.tmp", "a");
    Write("taken.txt", "taken");
    ErrorOr<bool> refused = LinkNew(*folder_, "a.tmp", "taken.txt");
    ASSERT_FALSE(refused.is_error()) << refused.error().message();
    // A taken name gives false without an error, which lets a caller tell it from a link that
    // failed.
    EXPECT_FALSE(refused.value());
    EXPECT_EQ(Read("taken.txt"), "taken");
    ErrorOr<bool> linked = LinkNew(*folder_, "a.tmp", "b.txt");
    ASSERT_FALSE(linked.is_error()) << linked.error().message();
    EXPECT_TRUE(linked.value());
    EXPECT_EQ(Stat("b.txt").inode, Stat("a.tmp").inode);
}

TEST_F(WindowsFileSystem, RemovesANameAndListsWhatIsLeft) {
    Write("a.txt", "a");
    Write("b.txt", "b");
    ASSERT_FALSE(RemoveAt(*folder_, "a.txt").is_error());
    // Removing a missing name counts as success, so a removal can be repeated.
    EXPECT_FALSE(RemoveAt(*folder_, "a.txt").is_error()) << "gone already";
    ErrorOr<std::vector<std::string>> names = ListNames(*folder_);
    ASSERT_FALSE(names.is_error());
    EXPECT_EQ(names.value(), std::vector<std::string>{"b.txt"});
}

TEST_F(WindowsFileSystem, ReadsNoMoreThanTheLimit) {
    Write("file.txt", std::string(100, 'x'));
    ErrorOr<SystemFile> file = OpenToRead(*folder_, "file.txt");
    ASSERT_FALSE(file.is_error());
    // The limit itself is allowed: 100 bytes pass a limit of 100. With 99 the call fails rather
    // than return a shortened text, even though the same handle has been read before.
    EXPECT_EQ(ReadAtMost(file.value(), 100).value(), std::string(100, 'x'));
    EXPECT_TRUE(ReadAtMost(file.value(), 99).is_error());
}

TEST_F(WindowsFileSystem, APrivateFolderIsTheUsersAndTheSameEachTime) {
    ErrorOr<std::shared_ptr<Folder>> first = PrivateFolder(), second = PrivateFolder();
    ASSERT_FALSE(first.is_error()) << first.error().message();
    ASSERT_FALSE(second.is_error());
    // Inode and device together identify a folder, so both must agree.
    EXPECT_EQ(first.value()->inode(), second.value()->inode());
    EXPECT_EQ(first.value()->device(), second.value()->device());
}

// Holds byte 7 of the lock file named on the command line until it is killed.
int HoldLock(const std::wstring &folder) {
    ErrorOr<std::shared_ptr<Folder>> opened = Folder::Open(Utf8FromWide(folder));
    // The parent does not look at these exit codes. It notices a failure because the pipe closes
    // without the word "held".
    if (opened.is_error())
        return 3;
    ErrorOr<SystemFile> file = OpenLockFile(*opened.value(), "lock");
    if (file.is_error() || LockByte(file.value(), 7).is_error())
        return 4;
    std::printf("held\n");
    // Output to a pipe is buffered, so without the flush the parent would wait for a word that
    // never leaves this process.
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}

TEST_F(WindowsFileSystem, ALockExcludesOtherHandlesAndProcessesAndEndsWithItsKilledHolder) {
    ErrorOr<SystemFile> one = OpenLockFile(*folder_, "lock"), two = OpenLockFile(*folder_, "lock");
    ASSERT_FALSE(one.is_error()) << one.error().message();
    ASSERT_FALSE(two.is_error());
    EXPECT_TRUE(Stat("lock").ownedByUser);
    ASSERT_FALSE(LockByte(one.value(), 7).is_error());
    // Trying again through the holding handle succeeds but adds no second lock: the single unlock
    // below frees the byte for the other handle.
    EXPECT_TRUE(TryLockByte(one.value(), 7).value()) << "the holder's own handle";
    EXPECT_FALSE(TryLockByte(two.value(), 7).value());
    EXPECT_TRUE(TryLockByte(two.value(), 8).value()) << "another byte";
    UnlockByte(one.value(), 7);
    EXPECT_TRUE(TryLockByte(two.value(), 7).value());
    // Both bytes are given up so that the child process can take byte 7.
    UnlockByte(two.value(), 7);
    UnlockByte(two.value(), 8);

    // Another process holds it, and is killed as Task Manager kills it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // The child should inherit only the writing end, so the reading end is taken out of
    // inheritance.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The quotes keep paths with spaces whole, so that wmain counts exactly three arguments.
    std::wstring command = L"\"" + gProgram + L"\" --hold-lock \"" + path_ + L"\"";
    PROCESS_INFORMATION holder{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &holder));
    // With this copy closed, the child has the only writing end, and the read below ends even if
    // the child exits without a word.
    CloseHandle(writeEnd);
    char said[8] = {};
    DWORD n = 0;
    // Four bytes are "held" without its newline. If the child failed, n stays 0 and the comparison
    // with the empty text fails.
    ReadFile(readEnd, said, 4, &n, nullptr);
    CloseHandle(readEnd);
    ASSERT_EQ(std::string(said, n), "held");
    EXPECT_FALSE(TryLockByte(one.value(), 7).value()) << "held by the other process";
    TerminateProcess(holder.hProcess, 1);
    // TerminateProcess only starts the ending, so the test waits until the process is gone.
    WaitForSingleObject(holder.hProcess, INFINITE);
    CloseHandle(holder.hProcess);
    CloseHandle(holder.hThread);
    // The system releases a dead process's locks, in its own time.
    bool taken = false;
    // At most 500 tries with 10 ms between them, so about five seconds before the test gives up.
    for (int attempt = 0; attempt < 500 && !taken; ++attempt) {
        taken = TryLockByte(one.value(), 7).value();
        if (!taken)
            Sleep(10);
    }
    EXPECT_TRUE(taken) << "the killed holder's lock stayed";
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--hold-lock")
        return HoldLock(argv[2]);
    wchar_t self[MAX_PATH * 4];
    gProgram.assign(self, GetModuleFileNameW(nullptr, self, DWORD(std::size(self))));
    int count = 1;
    // Google Test gets a list holding only a program name, so flags on the real command line do
    // not reach it.
    char name[] = "file_system_windows_tests";
    char *args[] = {name, nullptr};
    testing::InitGoogleTest(&count, args);
    return RUN_ALL_TESTS();
}
