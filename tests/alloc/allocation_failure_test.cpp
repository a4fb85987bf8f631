// Running out of memory in the middle of a conversion: one clear box, the output path as it
// was. This test program replaces the global allocation functions with ones that fail once
// a byte budget is spent, so every allocation of the conversion (input, list, output) can be
// the one that fails.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "channellist/channel_list.h"
#include "convert/messages.h"
#include "revision/line_converters.h"
#include "revision/tsid_resolver.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace {

// Bytes that may still be allocated; negative: no limit. The first allocation beyond the
// budget fails and lifts the limit, as when memory comes back once the failed work has
// been given up, so that reporting the failure can allocate.
std::atomic<long long> budget{-1};
std::atomic<bool> failed{false};

void* allocate(std::size_t size, std::size_t alignment) {
    long long left = budget.load();
    if (left >= 0) {
        if (static_cast<unsigned long long>(left) < size) {
            budget = -1;
            failed = true;
            return nullptr;
        }
        budget = left - static_cast<long long>(size);
    }
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    if (void* p = allocate(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_or_throw(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_or_throw(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace quorvel {
namespace {

using testing::FakeUi;
using testing::TempDir;

// Runs work with a byte budget; gives the bytes it spent and whether an allocation failed.
struct Spent {
    long long bytes;
    bool failed;
};
Spent with_budget(long long bytes, const std::function<void()>& work) {
    failed = false;
    budget = bytes;
    work();
    const long long left = budget.exchange(-1);
    return {left >= 0 ? bytes - left : bytes, failed.load()};
}

std::string channel_list(int records) {
    std::string bytes;
    for (int i = 0; i < records; ++i) {
        std::string record(64, '\0');
        record.replace(0, 4, "DVSO");
        record[4] = static_cast<char>(i >> 8);
        record[5] = static_cast<char>(i);
        record[30] = static_cast<char>(records - i);  // scrambled transport streams: the list is sorted
        record.replace(32, 9, "Channel " + std::to_string(i % 10));
        bytes += record;
    }
    return bytes;
}


std::string services_new(int channels) {
    std::string text = "<zapit>\n<sat name=\"S\" diseqc=\"0\" position=\"0\">\n<transponder id=\"0401\" onid=\"0001\">\n";
    for (int i = 0; i < channels; ++i)
        text += "<channel service_id=\"" + std::to_string(1000 + i) + "\" name=\"C" + std::to_string(i) +
                "\" service_type=\"01\"/>\n";
    return text + "</transponder>\n</sat>\n</zapit>\n";
}

std::string bouquets_to_fill(int channels) {
    std::string text = "<zapit>\n";
    for (int i = 0; i < channels; ++i)
        text += "<channel serviceID=\"" + std::to_string(1000 + i) + "\" name=\"C" + std::to_string(i) +
                "\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\n";
    return text + "</zapit>\n";
}

struct Conversion {
    const char* name;
    std::string input, services;
    // Converts in into out; the paths are made before the budget is set.
    std::function<void(FakeUi&, const std::string& in, const std::string& out, const std::string& services)> run;
};

TEST(AllocationFailure, IsReportedOnceAndLeavesTheOutputAsItWas) {
    const std::vector<Conversion> conversions = {
        {"channel list", channel_list(3000), "",
         [](FakeUi& ui, const std::string& in, const std::string& out, const std::string&) {
             convert_channel_list(ui, in, out, ZapitLayout::new_layout);
         }},
        {"services", services_new(2000), "",
         [](FakeUi& ui, const std::string& in, const std::string& out, const std::string&) {
             convert_services_new_to_old(ui, in, out);
         }},
        {"tsid update", bouquets_to_fill(1000), services_new(1000),
         [](FakeUi& ui, const std::string&, const std::string& out, const std::string& services) {
             // The update fills the file in place: "out" is the bouquets file itself.
             resolve_bouquet_tsids(ui, services, out);
         }},
    };
    const std::string old_output = "the output as it was\r\n";
    for (const Conversion& conversion : conversions) {
        SCOPED_TRACE(conversion.name);
        const auto run = [&](FakeUi& ui, const TempDir& dir, long long bytes) {
            const std::string in = dir.path("in"), out = dir.path("out"), services = dir.path("services");
            return with_budget(bytes, [&] { conversion.run(ui, in, out, services); });
        };
        const auto prepare = [&](const TempDir& dir) {
            testing::write_file(dir.path("in"), conversion.input);
            testing::write_file(dir.path("out"), conversion.services.empty() ? old_output : conversion.input);
            if (!conversion.services.empty()) testing::write_file(dir.path("services"), conversion.services);
        };
        // A run with memory enough, to learn what it spends and what it writes.
        TempDir reference;
        prepare(reference);
        FakeUi reference_ui;
        const Spent whole = run(reference_ui, reference, LLONG_MAX / 2);
        ASSERT_FALSE(whole.failed);
        ASSERT_TRUE(reference_ui.messages().empty());
        const std::string converted = testing::read_file(reference.path("out"));

        int failures = 0;
        for (int step = 0; step < 24; ++step) {
            TempDir dir;
            prepare(dir);
            const std::string before = testing::read_file(dir.path("out"));
            FakeUi ui;
            const long long allowed = whole.bytes * step / 24;
            const Spent spent = run(ui, dir, allowed);
            SCOPED_TRACE("budget " + std::to_string(allowed));
            if (!spent.failed) {
                EXPECT_TRUE(ui.messages().empty());
                EXPECT_EQ(testing::read_file(dir.path("out")), converted);
                continue;
            }
            ++failures;
            // Memory may run out where the work has another way (an index it can do without);
            // then it must still end as it would have. Otherwise: the box.
            const std::string after = testing::read_file(dir.path("out"));
            if (ui.messages().empty()) {
                EXPECT_TRUE(after == converted) << "ended silently without its output";
                if (HasFailure()) return;
                continue;
            }
            EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(messages::out_of_memory)});
            // Never half written: the old bytes, or (when only the report after the move
            // ran out of memory) the whole new ones.
            EXPECT_TRUE(after == before || after == converted) << "output damaged";
            const std::string entries = conversion.services.empty() ? "in\nout\n" : "in\nout\nservices\n";
            EXPECT_EQ(testing::list_folder(dir.root()), entries);
            if (HasFailure()) return;
        }
        EXPECT_GT(failures, 20);
    }
}

}  // namespace
}  // namespace quorvel
