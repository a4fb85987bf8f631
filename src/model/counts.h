// What a conversion wrote and what its target could not hold, counted by every reader and writer for the count line.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

struct ReceiverCounts {
    int satellites = 0;
    int terrestrial = 0;
    int cable = 0;
    int transponders = 0;
    int dvb_s2 = 0;  // written without a system attribute, where the target has none
    int channels = 0;
    int bouquet_entries = 0;
    int unmatched_entries = 0;  // bouquet entries no services channel matched
    int networks_left_out = 0;
    int terrestrial_left_out = 0;
    int cable_left_out = 0;
    int terrestrial_transponders_left_out = 0;
    int cable_transponders_left_out = 0;
    int pids_left_out = 0;  // channels whose pids the target cannot hold

    // What the zapit generations cannot say exactly.
    int code_rates_as_auto = 0;     // a code rate or modulation with no code of its own in the target
    int without_system = 0;         // DVB-T2 written where the target has no system attribute

    // Between the families: what one holds and the other cannot.
    int markers_left_out = 0;
    int alternatives_left_out = 0;
    int atsc_left_out = 0;          // ATSC transponders
    int rolloff_left_out = 0;       // transponders whose rolloff the target cannot hold
    int pilot_left_out = 0;
    int multistream_left_out = 0;   // PLS or T2-MI values the target cannot hold
    int streams_left_out = 0;       // stream (URL) bouquet entries the target cannot hold
    int services_without_transponder = 0;
    int names_cut = 0;              // names cut to fit a line the receiver reads
    int names_with_quote = 0;       // names written without their quote where the reader ends them at one
    int unlinked_bouquets = 0;      // userbouquet files of the output folder the new index does not name
    int pmt_pids_left_out = 0;      // channels whose PMT pid enigma2 has no common place for
    int transponders_given_twice = 0;  // the same transponder listed again under one key, held once
    int channels_given_twice = 0;      // a service listed again under one reference, held once
    int same_ids_left_out = 0;      // services whose ids, all but the type, a written service holds
    std::vector<std::string> missing_bouquet_files;  // userbouquet files an index names that are not there
    int bouquets_left_out = 0;      // bouquets, where the target holds none
    int pcr_teletext_pids_left_out = 0;  // channels whose PCR or teletext pid the target has no place for

    // M3U playlists of the receiver's streams.
    int m3u_playlists = 0;           // playlist files written, all.m3u included
    int m3u_unnamed = 0;             // channels the firmware's address cannot name, left out
    int m3u_assumed_positions = 0;   // cable and terrestrial channels whose Neutrino id takes zapit's stock position
    int m3u_neutrino_ids = 0;        // channels read by a Neutrino id alone: satellite and frequency one number
    int m3u_without_frequency = 0;   // channels read by an enigma2 reference alone, which gives no frequency
    int m3u_streams = 0;             // addresses read that are not a receiver's channel, kept as streams

    // dvbv5 channel files: what an entry gives that the model has no place for.
    int transponder_entries = 0;       // entries without a SERVICE_ID (a scan table's): a transponder, no channel
    int dvbv5_systems_left_out = 0;    // entries of a delivery system the model has no number for (DVB-C annex B or C, DVB-C2, DVB-H ...)
    int dvbv5_values_left_out = 0;     // values without a code in the model (a bandwidth of no standard width, a PLP id past 255)
    int dvbv5_pids_left_out = 0;       // channels listing more video or audio pids than the first of each, which is kept

    // VDR's channels.conf: what a channel gives that VDR itself or the model cannot use.
    int vdr_parameters_cut = 0;    // channels whose parameters VDR reads only up to a letter or value it does not know
    int vdr_sources_left_out = 0;  // channels of a source VDR does not know, which no tuner takes
    int vdr_t2_ids_left_out = 0;   // DVB-T2 transponders whose T2 system id or SISO/MISO the model has no place for
};

}  // namespace quorvel
