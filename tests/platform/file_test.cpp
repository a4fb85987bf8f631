// The file layer: line reads of any length, in-place updates, atomic outputs, injected faults.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::FaultGuard;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

// Collects lines until read_line returns false; each line keeps its terminator exactly as read, so
// the tests compare raw bytes.
std::vector<std::string> all_lines(File& file) {
    std::vector<std::string> lines;
    std::string line;
    while (file.read_line(line)) lines.push_back(line);
    return lines;
}

TEST(FileRead, LinesKeepEveryByteWhateverTheirLength) {
    TempDir dir;
    // 300000 bytes in one line, so a line reader with any fixed limit would split or cut it.
    const std::string longLine(300000, 'x');
    // The embedded NUL must not end the line, and the line ends at its own "\n" with the "\r"
    // before it kept.
    const std::string nul_line("a\0b\r\n", 5);
    write_file(dir.path("in"), longLine + "\n" + nul_line + "\r\r\n" + "last");
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    ASSERT_TRUE(file);
    // "\r" alone ends nothing: "\r\r\n" is one line of its own, and "last" comes back although no
    // terminator follows it.
    EXPECT_EQ(all_lines(*file),
              (std::vector<std::string>{longLine + "\n", nul_line, "\r\r\n", "last"}));
    // After the unterminated last line the file is at its end with no error, so end and failure
    // are told apart.
    EXPECT_TRUE(file->at_end());
    EXPECT_FALSE(file->has_error());
}

TEST(FileRead, EmptyFileGivesNoLineAndFolderAndMissingFileDoNotOpen) {
    TempDir dir;
    write_file(dir.path("empty"), "");
    auto file = File::open(dir.path("empty"), OpenMode::binary_read);
    ASSERT_TRUE(file);
    EXPECT_TRUE(all_lines(*file).empty());
    // A folder opens as nothing, just as a missing file does, and update mode does not create a
    // missing file.
    EXPECT_FALSE(File::open(dir.root().string(), OpenMode::binary_read));
    EXPECT_FALSE(File::open(dir.path("missing"), OpenMode::binary_read));
    EXPECT_FALSE(File::open(dir.path("missing"), OpenMode::binary_update));
}

TEST(FileRead, BlockReadsStopAtTheEnd) {
    TempDir dir;
    write_file(dir.path("in"), std::string(130, 'r'));
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    char block[64];
    EXPECT_EQ(file->read(block, 64), 64u);
    EXPECT_EQ(file->read(block, 64), 64u);
    // 130 bytes in blocks of 64 give 64, 64, then the 2 left over, then 0 with no error.
    EXPECT_EQ(file->read(block, 64), 2u);
    EXPECT_EQ(file->read(block, 64), 0u);
    EXPECT_FALSE(file->has_error());
}

// Reads larger than the file's own buffer bypass it: they must continue exactly where
// the buffered bytes end and keep the position right.
TEST(FileRead, LargeBlockReadsContinueAfterBufferedBytes) {
    TempDir dir;
    std::string bytes = "head\n";
    // Varied bytes after "head\n", exactly 300000 in all, so a read starting at a wrong offset
    // shows in the comparison.
    for (int i = 0; bytes.size() < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
    write_file(dir.path("in"), bytes);
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    std::string line;
    ASSERT_TRUE(file->read_line(line));
    std::string block(200000, '\0');
    ASSERT_EQ(file->read(block.data(), block.size()), block.size());
    // read_line consumed the 5 bytes of "head\n", so the block starts at offset 5 and the position
    // afterwards is 200005.
    EXPECT_EQ(block, bytes.substr(5, 200000));
    EXPECT_EQ(file->tell(), 200005);
    // The second read asks for 200000 but only 300000 - 200005 = 99995 bytes remain, and that
    // short count is what it returns.
    EXPECT_EQ(file->read(block.data(), block.size()), bytes.size() - 200005);
    EXPECT_EQ(block.substr(0, bytes.size() - 200005), bytes.substr(200005));
    EXPECT_EQ(file->read(block.data(), block.size()), 0u);
    EXPECT_TRUE(file->at_end());
    EXPECT_FALSE(file->has_error());
}

TEST(FileUpdate, OverwritesInPlaceBetweenReadsAndKeepsTheLength) {
    TempDir dir;
    write_file(dir.path("f"), "one ????\r\ntwo ????\r\nthree\r\n");
    auto file = File::open(dir.path("f"), OpenMode::binary_update);
    ASSERT_TRUE(file);
    std::string line;
    ASSERT_TRUE(file->read_line(line));
    const long long second = file->tell();
    EXPECT_EQ(second, 10);
    ASSERT_TRUE(file->read_line(line));
    ASSERT_TRUE(file->seek(second));
    ASSERT_TRUE(file->write("two 0401"));
    // The flush sits between the write and the next read, the order in which this test uses an
    // update-mode file.
    ASSERT_TRUE(file->flush());
    ASSERT_TRUE(file->read_line(line));
    EXPECT_EQ(line, "\r\n");  // the rest of the rewritten line follows the write
    ASSERT_TRUE(file->read_line(line));
    EXPECT_EQ(line, "three\r\n");
    // Rewinding clears the end state, and all three lines can be read again.
    file->rewind();
    EXPECT_FALSE(file->at_end());
    EXPECT_EQ(all_lines(*file).size(), 3u);
    // Resetting the pointer closes the file before read_file looks at its bytes.
    file.reset();
    EXPECT_EQ(read_file(dir.path("f")), "one ????\r\ntwo 0401\r\nthree\r\n");
}

TEST(FileRead, InjectedReadFailureIsAnErrorNotAnEnd) {
    TempDir dir;
    write_file(dir.path("in"), std::string(100, 'a'));
    FaultGuard faults({-1, 10});
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    std::string line;
    // Under the injected fault read_line fails with has_error set and at_end clear, so a caller
    // can tell a failed read from the end of the file.
    EXPECT_FALSE(file->read_line(line));
    EXPECT_TRUE(file->has_error());
    EXPECT_FALSE(file->at_end());
}

TEST(FileMap, GivesTheWholeFileOrNothingWhereItMustBeRead) {
    TempDir dir;
    std::string bytes(300000, 'x');
    bytes[0] = 'a';
    bytes.back() = 'z';
    write_file(dir.path("in"), bytes);
    write_file(dir.path("empty"), "");

    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    ASSERT_TRUE(file);
    std::optional<FileView> view = file->map();
#ifdef _WIN32
    EXPECT_FALSE(view) << "not mapped on Windows";
#else
    ASSERT_TRUE(view);
    file->close();  // the mapping outlives the open file
    EXPECT_EQ(view->bytes(), bytes);
#endif

    auto empty = File::open(dir.path("empty"), OpenMode::binary_read);
    // An empty file gives no view.
    EXPECT_FALSE(empty->map());
    auto started = File::open(dir.path("in"), OpenMode::binary_read);
    char first = 0;
    ASSERT_EQ(started->read(&first, 1), 1u);
    EXPECT_FALSE(started->map()) << "a file already read from is read on";
    {
        // The braces end the guard's lifetime, so the fault covers only this one open and map.
        FaultGuard faults({-1, 10});
        EXPECT_FALSE(File::open(dir.path("in"), OpenMode::binary_read)->map())
            << "a simulated read failure needs the reads";
    }
}

TEST(OutputFile, WritesCrLfAndReplacesTheTargetOnlyOnCommit) {
    TempDir dir;
    const auto target = dir.path("out.xml");
    write_file(target, "old bytes");
    auto output = OutputFile::create(target);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->write("a\nb\r\n"));
    EXPECT_EQ(read_file(target), "old bytes");
    ASSERT_TRUE(output->commit());
    // Each "\n" gets a "\r" before it whatever precedes it, so an existing "\r\n" becomes
    // "\r\r\n"; until commit the target still holds its old bytes.
    EXPECT_EQ(read_file(target), "a\r\nb\r\r\n");
    // Only the target is listed, so no temporary remains after the commit.
    EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
}

TEST(OutputFile, AbandonedOutputLeavesNothingBehind) {
    TempDir dir;
    {
        auto output = OutputFile::create(dir.path("new.xml"));
        ASSERT_TRUE(output);
        // The output is destroyed without commit: the target is never created and no temporary is
        // left.
        output->write("partial\n");
    }
    EXPECT_EQ(testing::list_folder(dir.root()), "");
}

TEST(OutputFile, RefusesTargetsThatCannotBeReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("folder"));
    // Refused: a missing parent folder, an existing folder, a path ending in a slash, and an empty
    // path.
    EXPECT_FALSE(OutputFile::create(dir.path("missing/out.xml")));
    EXPECT_FALSE(OutputFile::create(dir.path("folder")));
    EXPECT_FALSE(OutputFile::create(dir.path("folder") + "/"));
    EXPECT_FALSE(OutputFile::create(""));
}

// Each failure the operating system can give on the way from the buffer to the disk and
// over the target: the commit fails, the target keeps every byte, no temporary is left.
TEST(OutputFile, EveryFailureOnTheWayToTheDiskFailsTheCommitAndKeepsTheTarget) {
    struct Case {
        const char* name;
        FileFaults faults;
    };
    const Case cases[] = {
        {"disk full at the final flush", {.write_budget = 0}},
        {"disk full within the final flush", {.write_budget = 5}},
        {"sync fails", {.sync_fails = true}},
        {"close fails", {.close_fails = true}},
        {"move fails", {.move_fails = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto target = dir.path("out.xml");
        write_file(target, "precious");
        auto output = OutputFile::create(target);
        ASSERT_TRUE(output);
        // The text is written before the faults are installed, so only the commit meets them, and
        // it still sits in the buffer, which lets the two write budgets fail the final flush at
        // its start and part way through.
        EXPECT_TRUE(output->write("small enough to wait in the buffer\n"));
        FaultGuard faults(c.faults);
        EXPECT_FALSE(output->commit());
        // A failed commit also leaves the output marked with an error.
        EXPECT_TRUE(output->has_error());
        EXPECT_EQ(read_file(target), "precious");
        EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
    }
}

TEST(OutputFile, FullDiskWhileWritingFailsEveryLaterWriteAndTheCommit) {
    TempDir dir;
    const auto target = dir.path("out.xml");
    write_file(target, "precious");
    FaultGuard faults({.write_budget = 60000});
    auto output = OutputFile::create(target);
    ASSERT_TRUE(output);
    const std::string block(50000, 'b');
    EXPECT_TRUE(output->write_bytes(block));
    EXPECT_TRUE(output->write_bytes(block));  // the first 64 KiB fit
    EXPECT_FALSE(output->write_bytes(block));
    // Once a write has failed, every later write fails too, and so does the commit, with the
    // target untouched.
    EXPECT_FALSE(output->write("x"));  // the failure sticks
    EXPECT_FALSE(output->commit());
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
}

TEST(OutputFile, UncreatableTemporaryRefusesTheOutput) {
    TempDir dir;
    write_file(dir.path("out.xml"), "precious");
    FaultGuard faults({.create_fails = true});
    // When the temporary cannot be created the output is refused and the folder still holds only
    // the target.
    EXPECT_FALSE(OutputFile::create(dir.path("out.xml")));
    EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
}

// The new content is complete under the target's name by then; an unsynced folder can at
// worst bring back the whole old file after a crash, so the commit stands.
TEST(OutputFile, UnsyncableFolderAfterTheMoveStillCommits) {
    TempDir dir;
    write_file(dir.path("out.xml"), "old");
    auto output = OutputFile::create(dir.path("out.xml"));
    ASSERT_TRUE(output);
    output->write("new");
    FaultGuard faults({.folder_sync_fails = true});
    // The folder sync fails after the move, yet commit returns true and the target holds the new
    // bytes.
    EXPECT_TRUE(output->commit());
    EXPECT_EQ(read_file(dir.path("out.xml")), "new");
    EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
}

// Bytes 0x80 to 0x9F are letters in the Windows ANSI code page (the euro sign, s with
// caron); names holding them must be created, replaced and read back under that name.
TEST(OutputFile, NamesWithBytesAboveAsciiAreTakenAsTheyAre) {
    TempDir dir;
    const std::string name = dir.root().string() + "/\x80\x9a\xe9.xml";
    // The first pass creates the file and the second replaces it, both under the same raw name.
    for (const char* content : {"first", "second"}) {
        auto output = OutputFile::create(name);
        ASSERT_TRUE(output);
        output->write(content);
        ASSERT_TRUE(output->commit());
    }
    auto file = File::open(name, OpenMode::binary_read);
    ASSERT_TRUE(file);
    std::string line;
    ASSERT_TRUE(file->read_line(line));
    EXPECT_EQ(line, "second");
    // A single folder entry: the replacement left neither a temporary nor a second spelling of the
    // name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), std::filesystem::directory_iterator()), 1);
}

TEST(OutputFile, ThroughALinkReplacesTheLinkedFileAndKeepsItsPermissions) {
    TempDir dir;
    const auto real = dir.path("real.xml");
    write_file(real, "old");
    std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, dir.path("link.xml"));
    auto output = OutputFile::create(dir.path("link.xml"));
    ASSERT_TRUE(output);
    output->write("new");
    ASSERT_TRUE(output->commit());
    // The link stays a link, the linked file gets the new content and keeps its owner read and
    // write permissions.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.xml")));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

#ifndef _WIN32

TEST(OutputFile, PipesAndDevicesAreWrittenStraightInto) {
    TempDir dir;
    const auto fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader runs on its own thread because opening a FIFO blocks until both its ends are
    // open.
    std::thread reader([&] { received = read_file(fifo); });
    auto output = OutputFile::create(fifo);
    ASSERT_TRUE(output);
    output->write("a\nb");
    EXPECT_TRUE(output->commit());
    reader.join();
    // The bytes reach the pipe itself with the same "\n" to "\r\n" change, and the FIFO is neither
    // replaced nor accompanied by a temporary.
    EXPECT_EQ(received, "a\r\nb");
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(testing::list_folder(dir.root()), "fifo\n");

    auto null_device = OutputFile::create("/dev/null");
    ASSERT_TRUE(null_device);
    null_device->write("gone\n");
    EXPECT_TRUE(null_device->commit());
    // Committing to /dev/null succeeds and leaves it a character device.
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
}

// A child process is ended by the signal while its output is open and partly written.
TEST(OutputFile, CtrlCAndSigtermRemoveTheTemporaryAndEndTheProcessAsTheSignalWould) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const auto target = dir.path("out.xml");
        write_file(target, "precious");
        int ready[2];
        // The child writes one byte into this pipe only after its output is created and partly
        // written, so the signal is sent only while the temporary exists.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As in an interactive shell, whatever the test runner's own dispositions.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            ::alarm(20);  // never outlives a broken test
            auto output = OutputFile::create(target);
            // Exit code 3 marks a failed setup, which the parent's WIFSIGNALED check then reports.
            if (!output || !output->write(std::string(100000, 'p')) || ::write(ready[1], "r", 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // Two entries at this point: the target and the output's temporary.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), std::filesystem::directory_iterator()), 2)
            << "the temporary exists while the output is open";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The child must end by the very signal it was sent, not by an exit code, and afterwards
        // only the untouched target is left.
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
        EXPECT_EQ(read_file(target), "precious");
    }
}

// Another program cuts a mapped input short: reading the lost part ends the process, and
// the output's temporary goes as it does on Ctrl-C.
TEST(OutputFile, AMappedInputCutShortEndsTheProcessWithoutATemporaryLeft) {
    TempDir dir;
    const auto target = dir.path("out.xml");
    const auto input = dir.path("in.dvb");
    write_file(target, "precious");
    // A 1 MiB input is mapped and then truncated to nothing while the mapping is still held.
    write_file(input, std::string(1 << 20, 'r'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGBUS, SIG_DFL);  // the sanitizers' own handler stands aside, as in a release build
        ::alarm(20);
        auto file = File::open(input, OpenMode::binary_read);
        auto view = file ? file->map() : std::nullopt;
        auto output = OutputFile::create(target);
        if (!view || !output || !output->write("partial") || ::truncate(input.c_str(), 0) != 0) ::_exit(3);
        // Reading a mapped page past the file's new end raises SIGBUS; exit code 4 would mean the
        // read came back.
        volatile char last = view->bytes().back();
        (void)last;
        ::_exit(4);  // the read above must not come back
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
    // Only the input and the untouched target remain, so the output's temporary went with the
    // process.
    EXPECT_EQ(testing::list_folder(dir.root()), "in.dvb\nout.xml\n");
    EXPECT_EQ(read_file(target), "precious");
}

#endif

}  // namespace
}  // namespace quorvel
