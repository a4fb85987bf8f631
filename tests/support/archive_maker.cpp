// Packs made by the tests themselves with libarchive's writer, holding what no tool would put in them.
#include "support/archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace quorvel::testing {

namespace {

// libarchive's write callback: every block it hands over is added to the std::string passed as
// client data. Returning the full length tells libarchive that all of it was taken.
la_ssize_t append(struct archive*, void* target, const void* buffer, size_t length) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

}  // namespace

// Any failing libarchive step returns an empty string instead of a partial pack.
std::string make_pack(PackFormat format, const std::vector<PackItem>& items) {
    std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    struct archive* a = writer.get();
    switch (format) {
    case PackFormat::zip: archive_write_set_format_zip(a); break;
    case PackFormat::stored_zip:
        archive_write_set_format_zip(a);
        // Entries are stored without compression, so their bytes appear in the pack as given.
        if (archive_write_set_options(a, "zip:compression=store") != ARCHIVE_OK) return {};
        break;
    case PackFormat::encrypted_zip:
        archive_write_set_format_zip(a);
        // The entries are encrypted with ZipCrypto under a fixed passphrase.
        if (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
            archive_write_set_passphrase(a, "secret") != ARCHIVE_OK)
            return {};
        break;
    case PackFormat::ar: archive_write_set_format_ar_svr4(a); break;
    // Every tar variant uses the restricted pax format, and the compressed ones get their filter
    // below.
    default: archive_write_set_format_pax_restricted(a); break;
    }
    if (format == PackFormat::tar_gz) archive_write_add_filter_gzip(a);
    if (format == PackFormat::tar_xz) archive_write_add_filter_xz(a);
    if (format == PackFormat::tar_bz2) archive_write_add_filter_bzip2(a);
    // Small packs stay as small as their contents: no padding to whole blocks.
    if (format != PackFormat::zip && format != PackFormat::stored_zip && format != PackFormat::encrypted_zip)
        archive_write_set_bytes_in_last_block(a, 1);
    std::string bytes;
    // The string collects the output through append; no open or close callback is needed.
    if (archive_write_open(a, &bytes, nullptr, append, nullptr) != ARCHIVE_OK) return {};
    for (const PackItem& item : items) {
        std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                  archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_perm(entry.get(), 0644);
        // Fixed permissions and modification time keep the entry headers independent of the clock
        // and the umask.
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (item.kind) {
        case PackItem::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.bytes.size()));
            break;
        case PackItem::Kind::folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
        case PackItem::Kind::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            // For a link, the item's bytes are its target, not content.
            archive_entry_set_symlink(entry.get(), item.bytes.c_str());
            break;
        case PackItem::Kind::hardlink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // A hard link is written as a regular entry pointing at the named target, with no data
            // of its own.
            archive_entry_set_hardlink(entry.get(), item.bytes.c_str());
            break;
        }
        // Warnings are tolerated; only worse results abort.
        if (archive_write_header(a, entry.get()) < ARCHIVE_WARN) return {};
        // Data is written only for files with content; an empty file needs no write.
        if (item.kind == PackItem::Kind::file && !item.bytes.empty() &&
            archive_write_data(a, item.bytes.data(), item.bytes.size()) < 0)
            return {};
    }
    // Closing flushes the filters and the format's trailer, so the string is complete only after
    // this.
    if (archive_write_close(a) != ARCHIVE_OK) return {};
    return bytes;
}

// An ipk made as an ar pack: debian-binary first, then control.tar.gz holding the control and
// postinst members, then the data member under the given name.
std::string make_ipk(const std::string& data_name, const std::string& data) {
    const std::string control = make_pack(PackFormat::tar_gz, {{"./control", "Package: settings\nVersion: 1\n"},
                                                               {"./postinst", "#!/bin/sh\nexit 0\n"}});
    return make_pack(PackFormat::ar, {{"debian-binary", "2.0\n"}, {"control.tar.gz", control}, {data_name, data}});
}

}  // namespace quorvel::testing
