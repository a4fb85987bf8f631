// Times the record list's part of a channel-list conversion, phase by phase: filling the
// list from a channel-list file, sorting it, and reading it back by position.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "channellist/channel_record.h"
#include "channellist/record_list.h"

namespace {

// Returns the seconds elapsed since start as a double, read from the monotonic clock so that
// wall-clock changes do not skew a phase.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvel;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_record_list CHANNELS.dvb\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "bench_record_list: cannot read %s\n", argv[1]);
        return 1;
    }
    RecordList* list = list_create(sizeof(ChannelEntry), nullptr, 0);
    auto start = std::chrono::steady_clock::now();
    ChannelRecord record{};
    // Only whole records are added. A trailing piece shorter than record_size makes fread return
    // less and ends the loop, so it is ignored.
    while (std::fread(record.bytes, 1, record_size, in) == record_size) {
        const ChannelEntry entry = entry_of(record);
        // A failed add ends the run with status 1, before any timing is printed.
        if (!list_add(list, &entry, 1)) return 1;
    }
    std::fclose(in);
    const double filled = seconds_since(start);

    start = std::chrono::steady_clock::now();
    list_sort_by_key(list, entry_sort_key, 1);
    const double sorted = seconds_since(start);

    start = std::chrono::steady_clock::now();
    unsigned long sum = 0;
    // Positions are 1-based and run up to list->count inclusive.
    for (std::int32_t position = 1; position <= list->count; ++position) {
        ChannelEntry entry;
        list_get(list, position, &entry);
        // The first name byte of each entry is summed, and the sum is printed modulo 10, so every
        // read has a visible result.
        sum += static_cast<unsigned char>(entry.name[0]);
    }
    const double read = seconds_since(start);
    std::printf("%d records: fill %.3f s, sort %.3f s, read in order %.3f s (%lu)\n", list->count, filled,
                sorted, read, sum % 10);
    list_destroy(list);
    return 0;
}
