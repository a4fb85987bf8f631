// Writes a made-up VDR channels.conf of a given number of channels, as VDR's own scan leaves one, for the benchmarks.
#include <cstdio>
#include <cstdlib>

namespace {

// Channel c belongs to transponder c/12, which sets its ids, frequency and parameters.
constexpr int channels_per_transponder = 12;
// A group marker line comes before channels 0, 250, 500, ... and is numbered from 1.
constexpr int channels_per_group = 250;
const char* const sources[] = {"S19.2E", "S13E", "S23.5E", "S28.2E", "S30W", "S5W"};
const char* const providers[] = {"ARD", "ZDFvision", "Sky Deutschland", "Canal Digital", "RAI", "BetaDigital"};
const char* const words[] = {"Das", "Erste", "Sport", "News", "Kino", "Musik", "Radio", "HD", "Kids", "Doku"};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_vdr_channels CHANNELS OUTPUT\n");
        return 2;
    }
    const long channels = std::strtol(argv[1], nullptr, 10);
    std::FILE* out = std::fopen(argv[2], "wb");
    // A negative count, or a file that cannot be opened, gives status 1 without a message.
    if (!out || channels < 0) return 1;
    for (long c = 0; c < channels; ++c) {
        if (c % channels_per_group == 0) std::fprintf(out, ":Group %ld\n", c / channels_per_group + 1);
        const long t = c / channels_per_transponder;
        // Same tsid and onid scheme as gen_lamedb: six transponders in a row share a tsid.
        const unsigned tsid = static_cast<unsigned>(t / 6 % 0xFFFF) + 1, onid = static_cast<unsigned>(t % 97) + 1;
        // Rises by 5 for each group of six transponders and wraps after 400 groups.
        const long frequency = 10700 + (t / 6 % 400) * 5;
        const char polarisation = t % 2 ? 'V' : 'H';
        // For c=25: t=2, so the sid is 1*100+1+2=103.
        const unsigned sid = static_cast<unsigned>(c % channels_per_transponder) * 100 + 1 + static_cast<unsigned>(t % 50);
        const unsigned pid = static_cast<unsigned>(c % channels_per_transponder) * 32 + 100;
        // Every third transponder, t=0 included, gets the longer parameter string and symbol rate
        // 27500. The others get 22000.
        const char* const parameters = t % 3 == 0 ? "C23M5O35P0S1" : "C34M2S0";
        // The name field holds two words and the number, a comma with a short name, then ';' and
        // the provider.
        std::fprintf(out, "%s %s %ld,%s%ld;%s:%ld:%c%s:%s:%d:", words[c % 10], words[c / 10 % 10], c, words[c % 7],
                     c % 1000, providers[t % 6], frequency, polarisation, parameters, sources[t % 6],
                     t % 3 == 0 ? 27500 : 22000);
        if (c % 5 == 4)  // every fifth a radio channel
            std::fprintf(out, "0:%u=deu@3:0:0:%u:%u:%u:0\n", pid + 1, sid, onid, tsid);
        else
            std::fprintf(out, "%u+%u=%d:%u=deu@3,%u=eng@3;%u=deu@106:%u;%u=deu:%s:%u:%u:%u:0\n", pid, pid + 1,
                         t % 3 == 0 ? 27 : 2, pid + 2, pid + 3, pid + 4, pid + 5, pid + 6, c % 4 ? "0" : "1702,9C4",
                         sid, onid, tsid);
    }
    // Reports a failed close as status 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
