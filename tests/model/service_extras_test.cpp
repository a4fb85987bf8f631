// The services' side records: arrays taken over whole keep their indexes, and the model's
// values read and written through them wherever a record lies.
#include "model/channel_model.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

ModelVector<ServiceExtra> records(std::uint32_t first, std::size_t count) {
    ModelVector<ServiceExtra> made(count);
    for (std::size_t i = 0; i < count; ++i) made[i].values[0] = first + static_cast<std::uint32_t>(i);
    return made;
}

TEST(ServiceExtras, TakenOverArraysFollowWithTheirIndexes) {
    ChannelModel model;
    model.extras.take_over(records(0, 3));  // into an empty table: the first array itself
    model.extras.push_back(records(3, 1)[0]);
    model.extras.take_over(records(4, 2));
    model.extras.take_over({});
    model.extras.take_over(records(6, 3));
    ASSERT_EQ(model.extras.size(), 9u);
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(model.extras[i].values[0], i);

    // A value set after the arrays were taken over gets the next index, and each keeps its own.
    model.services.resize(2);
    model.set_service_value(model.services[0], Field::audio_pid, 0x101);
    model.set_service_value(model.services[1], Field::provider, 7);
    EXPECT_EQ(model.services[0].extra, 9u);
    EXPECT_EQ(model.services[1].extra, 10u);
    EXPECT_EQ(model.service_value(model.services[0], Field::audio_pid), 0x101u);
    EXPECT_EQ(model.service_value(model.services[0], Field::provider), no_value);
    EXPECT_EQ(model.service_value(model.services[1], Field::provider), 7u);
    model.extras[4].values[1] = 44;  // written where it lies, in the array taken over
    EXPECT_EQ(model.extras[4].values[1], 44u);
    EXPECT_EQ(model.extras[5].values[0], 5u);

    // An array given up holds what is in one piece; pieces taken over stay.
    EXPECT_TRUE(model.extras.release().empty());
    EXPECT_EQ(model.extras.size(), 11u);
    ChannelModel single;
    single.extras.push_back(ServiceExtra());
    EXPECT_EQ(single.extras.release().size(), 1u);
    EXPECT_EQ(single.extras.size(), 0u);
}

}  // namespace
}  // namespace quorvel
