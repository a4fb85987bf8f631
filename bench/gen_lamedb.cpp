// Writes a made-up enigma2 lamedb (version 4) of a given number of services, as a receiver's scan leaves one, for the benchmarks.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Service s sits on transponder s/12. The services loop and the bouquet loop both depend on this
// grouping.
constexpr int services_per_transponder = 12;
// Indexed by t%6. A negative entry is stored as 3600 plus the value, so -300 becomes 3300.
constexpr int positions[] = {192, 130, 235, 282, -300, -50};
const char* const providers[] = {"ARD", "ZDFvision", "Sky Deutschland", "Canal Digital", "RAI", "BetaDigital"};
const char* const words[] = {"Das", "Erste", "Sport", "News", "Kino", "Musik", "Radio", "HD", "Kids", "Doku"};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: gen_lamedb SERVICES OUTPUT [BOUQUET_ENTRIES]\n");
        return 2;
    }
    const long services = std::strtol(argv[1], nullptr, 10);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || services < 0) return 1;
    // Rounds up: 25 services need 3 transponders, and 0 services need none.
    const long transponders = (services + services_per_transponder - 1) / services_per_transponder;
    // Shifts the position into the upper 16 bits. 192 gives 0x00C00000, and -50 gives 3550<<16.
    const auto name_space = [](long t) {
        const int position = positions[t % 6];
        return static_cast<unsigned>(position < 0 ? 3600 + position : position) << 16;
    };
    std::fputs("eDVB services /4/\ntransponders\n", out);
    for (long t = 0; t < transponders; ++t) {
        // Six transponders in a row share a tsid (t/6+1) and differ in position and namespace. The
        // onid is t%97+1.
        const unsigned tsid = static_cast<unsigned>(t / 6 % 0xFFFF) + 1, onid = static_cast<unsigned>(t % 97) + 1;
        // The frequency steps by 5000 for each group of six transponders and wraps after 400
        // groups.
        const long frequency = 10700000 + (t / 6 % 400) * 5000;
        const int position = positions[t % 6];
        std::fprintf(out, "%08x:%04x:%04x\n", name_space(t), tsid, onid);
        if (t % 3 == 0)  // every third DVB-S2 8PSK
            std::fprintf(out, "\ts %ld:27500000:%ld:2:%d:2:0:1:2:0:2\n/\n", frequency, t % 2, position);
        else
            std::fprintf(out, "\ts %ld:22000000:%ld:3:%d:2:0\n/\n", frequency, t % 2, position);
    }
    std::fputs("end\nservices\n", out);
    for (long s = 0; s < services; ++s) {
        const long t = s / services_per_transponder;
        const unsigned tsid = static_cast<unsigned>(t / 6 % 0xFFFF) + 1, onid = static_cast<unsigned>(t % 97) + 1;
        // For s=25: t=2, so the sid is 1*100+1+2=103, written as 0067. Recomputing tsid, onid and
        // namespace from t makes each service point at its own transponder line.
        const unsigned sid = static_cast<unsigned>(s % services_per_transponder) * 100 + 1 + static_cast<unsigned>(t % 50);
        // s=0 and every seventh service after it are radio, with type 2. The others get 25.
        const bool radio = s % 7 == 0;
        std::fprintf(out, "%04x:%08x:%04x:%04x:%d:0:0\n%s %s %ld\n", sid, name_space(t), tsid, onid, radio ? 2 : 25,
                     words[s % 10], words[(s / 10) % 10], s);
        // The pid cycles through 0x1E00 values starting at 0x100.
        const unsigned pid = 0x100 + static_cast<unsigned>(s % 0x1E00);
        if (radio)
            std::fprintf(out, "p:%s,c:01%04x,c:03%04x\n", providers[s % 6], pid + 1, pid + 1);
        else
            std::fprintf(out, "p:%s,c:00%04x,c:01%04x,c:02%04x,c:03%04x,c:0501,C:1702,C:0d05\n", providers[s % 6],
                         pid, pid + 1, pid + 2, pid);
    }
    // Closes the services section and writes the file's final line verbatim.
    std::fputs("end\nHave a lot of bugs!\n", out);
    if (std::fclose(out) != 0) return 1;
    // With two arguments only the lamedb is written.
    if (argc == 3) return 0;

    // With entries: bouquets.tv beside the lamedb, naming one userbouquet whose entries name
    // services spread over the whole list by their references, as enigma2 writes them.
    const long entries = std::strtol(argv[3], nullptr, 10);
    std::string folder = argv[2];
    // Keeps the folder part through the last '/'. A bare file name yields an empty prefix, since
    // npos+1 wraps to 0.
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    std::FILE* index = std::fopen((folder + "bouquets.tv").c_str(), "wb");
    std::FILE* bouquet = std::fopen((folder + "userbouquet.bench.tv").c_str(), "wb");
    // Refusing 0 services here also prevents the modulo by zero below.
    if (!index || !bouquet || entries <= 0 || services == 0) return 1;
    std::fputs("#NAME Bouquets (TV)\r\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.bench.tv\" ORDER BY "
               "bouquet\r\n",
               index);
    std::fputs("#NAME Bench\r\n", bouquet);
    for (long e = 0; e < entries; ++e) {
        // The step is services/entries and at least 1. With 100 services and 30 entries, s runs 0,
        // 3, ..., 87. With 300 entries it is s=e%100, so services repeat.
        const long s = e * (services / entries > 0 ? services / entries : 1) % services;
        const long t = s / services_per_transponder;
        const unsigned tsid = static_cast<unsigned>(t / 6 % 0xFFFF) + 1, onid = static_cast<unsigned>(t % 97) + 1;
        const unsigned sid = static_cast<unsigned>(s % services_per_transponder) * 100 + 1 + static_cast<unsigned>(t % 50);
        // Uses the same tsid, onid, sid, type and namespace rules as the lamedb, in unpadded
        // uppercase hex, so every entry names a service that exists.
        std::fprintf(bouquet, "#SERVICE 1:0:%X:%X:%X:%X:%X:0:0:0:\r\n", s % 7 == 0 ? 2 : 25, sid, tsid, onid,
                     name_space(t));
    }
    // Both files are closed before the status is taken, and either failure gives 1.
    return std::fclose(index) == 0 && std::fclose(bouquet) == 0 ? 0 : 1;
}
