// The file edge: an input read whole after part of it was read line by line.
#include "convert/opening.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(ReadWhole, TakesEveryByteAfterWhatWasReadBefore) {
    TempDir dir;
    // Larger than the read-ahead buffer and not a multiple of any block, after a first line.
    std::string bytes = "first line\n";
    for (int i = 0; bytes.size() < (3u << 20) + 17; ++i) bytes += std::to_string(i) + ' ';
    write_file(dir.path("in"), bytes);
    auto file = File::open(dir.path("in"), OpenMode::binary_read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), static_cast<long long>(bytes.size()));
    std::string line;
    ASSERT_TRUE(file->read_line(line));
    std::string rest = "kept:";
    ASSERT_TRUE(read_whole(*file, rest));
    EXPECT_EQ(rest, "kept:" + bytes.substr(line.size()));
}

}  // namespace
}  // namespace quorvel
