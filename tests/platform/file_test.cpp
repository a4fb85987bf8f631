// The file layer: line reads of any length, in-place updates, atomic outputs, injected faults.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::TempDir;
using testing::read_file;
using testing::write_file;

std::vector<std::string> all_lines(File& file) {
    std::vector<std::string> lines;
    std::string line;
    while (file.read_line(line)) lines.push_back(line);
    return lines;
}

class FaultGuard {
public:
    explicit FaultGuard(FileFaults faults) { set_file_faults(faults); }
    ~FaultGuard() { set_file_faults({}); }
};

TEST(FileRead, LinesKeepEveryByteWhateverTheirLength) {
    TempDir dir;
    const std::string longLine(300000, 'x');
    const std::string nul_line("a\0b\r\n", 5);
    write_file(dir.path("in"), longLine + "\n" + nul_line + "\r\r\n" + "last");
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    ASSERT_TRUE(file);
    EXPECT_EQ(all_lines(*file),
              (std::vector<std::string>{longLine + "\n", nul_line, "\r\r\n", "last"}));
    EXPECT_TRUE(file->at_end());
    EXPECT_FALSE(file->has_error());
}

TEST(FileRead, EmptyFileGivesNoLineAndFolderAndMissingFileDoNotOpen) {
    TempDir dir;
    write_file(dir.path("empty"), "");
    auto file = File::open(dir.path("empty"), OpenMode::binary_read);
    ASSERT_TRUE(file);
    EXPECT_TRUE(all_lines(*file).empty());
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
    EXPECT_EQ(file->read(block, 64), 2u);
    EXPECT_EQ(file->read(block, 64), 0u);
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
    ASSERT_TRUE(file->flush());
    ASSERT_TRUE(file->read_line(line));
    EXPECT_EQ(line, "\r\n");  // the rest of the rewritten line follows the write
    ASSERT_TRUE(file->read_line(line));
    EXPECT_EQ(line, "three\r\n");
    file->rewind();
    EXPECT_FALSE(file->at_end());
    EXPECT_EQ(all_lines(*file).size(), 3u);
    file.reset();
    EXPECT_EQ(read_file(dir.path("f")), "one ????\r\ntwo 0401\r\nthree\r\n");
}

TEST(FileRead, InjectedReadFailureIsAnErrorNotAnEnd) {
    TempDir dir;
    write_file(dir.path("in"), std::string(100, 'a'));
    FaultGuard faults({-1, 10});
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    std::string line;
    EXPECT_FALSE(file->read_line(line));
    EXPECT_TRUE(file->has_error());
    EXPECT_FALSE(file->at_end());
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
    EXPECT_EQ(read_file(target), "a\r\nb\r\r\n");
    EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
}

TEST(OutputFile, AbandonedOutputLeavesNothingBehind) {
    TempDir dir;
    {
        auto output = OutputFile::create(dir.path("new.xml"));
        ASSERT_TRUE(output);
        output->write("partial\n");
    }
    EXPECT_EQ(testing::list_folder(dir.root()), "");
}

TEST(OutputFile, RefusesTargetsThatCannotBeReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("folder"));
    EXPECT_FALSE(OutputFile::create(dir.path("missing/out.xml")));
    EXPECT_FALSE(OutputFile::create(dir.path("folder")));
    EXPECT_FALSE(OutputFile::create(dir.path("folder") + "/"));
    EXPECT_FALSE(OutputFile::create(""));
}

TEST(OutputFile, FullDiskFailsTheCommitAndKeepsTheTarget) {
    TempDir dir;
    const auto target = dir.path("out.xml");
    write_file(target, "precious");
    FaultGuard faults({8, -1});
    auto output = OutputFile::create(target);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->write("1234\n"));
    EXPECT_FALSE(output->write("more than fits\n"));
    EXPECT_FALSE(output->write("x"));  // the failure sticks
    EXPECT_FALSE(output->commit());
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_EQ(testing::list_folder(dir.root()), "out.xml\n");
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
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.xml")));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace quorvel
