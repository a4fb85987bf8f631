// Fills tsid placeholders by scanning the services file from its start for every bouquets line, for comparison.
#include <cstdio>

#include "../tests/support/literal_tsid_scan.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_tsid_literal SERVICES BOUQUETS\n");
        return 2;
    }
    const auto result = quorvel::testing::literal_tsid_scan(argv[1], argv[2]);
    if (!result.opened) return 1;
    std::printf("%s\n", result.status_texts.back().c_str());
    return 0;
}
