// Writes made-up services.xml and bouquets.xml files of a given size, in both layouts, for the benchmarks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int channels_per_transponder = 10;

struct Channel {
    int service_id, transponder, number;
    bool hostile = false;  // named with the words of a lookup key
};

// A hostile name holds "serviceID", which the lookup key turns into "SERVICE_ID": the key
// then ends inside the name instead of at its closing quote. The services file names the
// channel alike, so such a key matches nothing there and its placeholder stays open.
std::string name_of(const Channel& channel) {
    return (channel.hostile ? "serviceID " : "Channel ") + std::to_string(channel.number);
}

bool write_text(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

std::string format(const char* pattern, int a = 0, int b = 0, int c = 0, int d = 0) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
    return buffer;
}

std::string services(const std::vector<Channel>& channels, bool new_layout) {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n";
    text += new_layout ? "\t<sat name=\"Bench Sat\" diseqc=\"1\" position=\"0\">\n" : "\t<sat name=\"Bench Sat\" diseqc=\"1\">\n";
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const Channel& channel = channels[i];
        if (i % channels_per_transponder == 0) {
            const int old_fec = 3 + channel.transponder % 3;  // 3, 4 or 5
            const int fec = new_layout ? (old_fec == 5 ? 7 : old_fec == 4 ? 5 : 3) : old_fec;
            text += format(new_layout ? "\t\t<transponder id=\"%04x\" onid=\"0001\" frequency=\"%d\" inversion=\"0\" "
                                        "symbol_rate=\"27500\" fec_inner=\"%d\" polarization=\"%d\">\n"
                                      : "\t\t<transponder id=\"%04x\" onid=\"0001\" frequency=\"%d\" "
                                        "symbol_rate=\"27500\" fec_inner=\"%d\" polarization=\"%d\">\n",
                           channel.transponder, 10700 + channel.transponder % 2000, fec, channel.transponder % 2);
        }
        text += format("\t\t\t<channel service_id=\"%04x\" name=\"", channel.service_id) + name_of(channel) +
                format(new_layout ? "\" service_type=\"%02d\"/>\n" : "\" service_type=\"00%02d\" channel_nr=\"0\"/>\n",
                       1 + channel.number % 2);
        if (i % channels_per_transponder == channels_per_transponder - 1 || i + 1 == channels.size())
            text += "\t\t</transponder>\n";
    }
    return text + "\t</sat>\n</zapit>\n";
}

// tsid: "old" for the old layout, "????" for placeholders, "" for the real ids.
std::string bouquets(const std::vector<Channel>& channels, const std::string& tsid, const char* line_end) {
    const std::string end = line_end;
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + end + "<zapit>" + end;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (i % 50 == 0) text += format("\t<Bouquet name=\"Bouquet %d\" hidden=\"0\" locked=\"0\">", static_cast<int>(i / 50)) + end;
        const Channel& channel = channels[i];
        text += format("\t\t<channel serviceID=\"%04x\" name=\"", channel.service_id) + name_of(channel) + "\"";
        if (tsid == "old")
            text += " onid=\"0001\"/>";
        else if (tsid == "????")
            text += " tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>";
        else
            text += format(" tsid=\"%04x\" onid=\"0001\" sat_position=\"0\"/>", channel.transponder);
        text += end;
        if (i % 50 == 49 || i + 1 == channels.size()) text += "\t</Bouquet>" + end;
    }
    return text + "</zapit>" + end;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "--hostile-names")) {
        std::fprintf(stderr, "usage: gen_zapit_files FOLDER SERVICES_CHANNELS BOUQUETS_CHANNELS [--hostile-names]\n");
        return 2;
    }
    // With hostile names every other channel is named with the words of a lookup key.
    const bool hostile = argc == 5;
    const std::string folder = argv[1];
    const int services_count = std::atoi(argv[2]);
    const int bouquets_count = std::atoi(argv[3]);
    std::vector<Channel> channels;
    for (int i = 0; i < services_count; ++i)
        channels.push_back({1 + i, 1 + i / channels_per_transponder, i + 1, hostile && i % 2 == 1});

    // Bouquets name the channels in a scrambled order, so a lookup may land anywhere in the
    // services file; every hundredth names a channel the services file does not have.
    std::vector<Channel> picked;
    unsigned state = 12345;
    for (int i = 0; i < bouquets_count; ++i) {
        state = state * 1103515245u + 12345u;
        if (i % 100 == 99)
            picked.push_back({0xfff0 - i % 16, 0, 900000 + i, hostile});
        else
            picked.push_back(channels[(state >> 8) % channels.size()]);
    }

    const bool ok = write_text(folder + "/services_old.xml", services(channels, false)) &&
                    write_text(folder + "/services_new.xml", services(channels, true)) &&
                    write_text(folder + "/bouquets_old.xml", bouquets(picked, "old", "\n")) &&
                    write_text(folder + "/bouquets_new.xml", bouquets(picked, "", "\n")) &&
                    write_text(folder + "/bouquets_placeholders.xml", bouquets(picked, "????", "\r\n"));
    if (!ok) {
        std::fprintf(stderr, "gen_zapit_files: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
