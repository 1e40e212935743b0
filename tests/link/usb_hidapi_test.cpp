// The hidapi adapter: report lengths from report descriptors, and what it does
// without any device.
#include <gtest/gtest.h>

#include <hidapi.h>

#include <vector>

#include "platform/hidapi_bus.h"

namespace rovozo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A vendor-defined interface: 64 bytes in, 64 bytes out, no report ids.
const Bytes Plain64{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // usage page, usage, collection
                    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // logical 0..255, size 8
                    0x95, 0x40, 0x09, 0x01, 0x81, 0x02,        // count 64, input
                    0x95, 0x40, 0x09, 0x01, 0x91, 0x02,        // count 64, output
                    0xC0};

struct DescriptorCase {
    const char* name;
    Bytes descriptor;
    HidReportLayout expected;
};

class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorTest, ReportLengths) {
    const auto& c = GetParam();
    const HidReportLayout got = parseReportDescriptor(c.descriptor.data(), c.descriptor.size());
    EXPECT_EQ(got.valid, c.expected.valid);
    if (!c.expected.valid) return;
    EXPECT_EQ(got.numbered, c.expected.numbered);
    EXPECT_EQ(got.inputLength, c.expected.inputLength);
    EXPECT_EQ(got.outputLength, c.expected.outputLength);
}

Bytes withPrefix(Bytes prefix, const Bytes& rest) {
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescriptorTest,
    ::testing::Values(
        DescriptorCase{"Plain64", Plain64, {false, 65, 65, true}},
        // Report 1: 32 bytes in; report 2: 64 bytes in, 8 out. The longest counts.
        DescriptorCase{"Numbered",
                       {0x75, 0x08, 0x85, 0x01, 0x95, 0x20, 0x81, 0x02, 0x85, 0x02, 0x95, 0x40, 0x81, 0x02, 0x95, 0x08,
                        0x91, 0x02},
                       {true, 65, 9, true}},
        // Several input items of one report add up; bits round up to bytes.
        DescriptorCase{
            "BitsAddUp", {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02}, {false, 4, 1, true}},
        DescriptorCase{"LongItemSkipped", withPrefix({0xFE, 0x02, 0x10, 0xAA, 0xBB}, Plain64), {false, 65, 65, true}},
        DescriptorCase{
            "PushPop", {0x75, 0x08, 0x95, 0x40, 0xA4, 0x95, 0x01, 0x81, 0x02, 0xB4, 0x91, 0x02}, {false, 2, 65, true}},
        DescriptorCase{"Empty", {}, {false, 1, 1, true}},
        DescriptorCase{"ItemDataCutOff", {0x75, 0x08, 0x26, 0xFF}, {false, 0, 0, false}},
        DescriptorCase{"LongItemCutOff", {0xFE, 0x10, 0x01, 0x00}, {false, 0, 0, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HidapiBus, EnumerationListsEachPathOnce) {
    // One device with two top-level collections, a second device, one entry without a path.
    std::vector<hid_device_info> list(5);
    const char* paths[] = {"/dev/hidraw3", "/dev/hidraw1", "/dev/hidraw3", nullptr, "/dev/hidraw1"};
    const unsigned short products[] = {0xE001, 0x1234, 0xE001, 0x9999, 0x1234};
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].path = const_cast<char*>(paths[i]);
        list[i].vendor_id = 0x10C4;
        list[i].product_id = products[i];
        list[i].next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    }
    const std::vector<HidDeviceInfo> got = uniqueDevices(list.data());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].path, "/dev/hidraw3");
    EXPECT_EQ(got[0].productId, 0xE001);
    EXPECT_EQ(got[1].path, "/dev/hidraw1");
    EXPECT_EQ(got[1].productId, 0x1234);
    EXPECT_TRUE(uniqueDevices(nullptr).empty());
}

TEST(HidapiBus, UnknownPathsDoNotOpen) {
    HidapiBus bus;
    EXPECT_EQ(bus.open(""), nullptr);
    EXPECT_EQ(bus.open("/nonexistent/hidraw99"), nullptr);
    std::vector<QString> seen;
    for (const auto& d : bus.enumerate()) {  // whatever this machine has: each path once
        EXPECT_EQ(std::count(seen.begin(), seen.end(), d.path), 0) << d.path.toStdString();
        seen.push_back(d.path);
    }
}

}  // namespace
}  // namespace rovozo
