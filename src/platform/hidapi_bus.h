#pragma once
// The HID bus on Linux through hidapi (hidraw backend). Reports keep the report id in
// byte 0 in both directions, also for devices without numbered reports, whose input
// reports hidraw delivers without that byte: the adapter puts a 0 in front.
#include <cstddef>
#include <cstdint>

#include "platform/services.h"

struct hid_device_info;  // hidapi's enumeration list

namespace rovozo {

// What a HID report descriptor says about the report lengths (report id byte
// included, as the rest of the program counts them).
struct HidReportLayout {
    bool numbered = false;  // the device uses report ids
    int inputLength = 0;    // longest input report + 1
    int outputLength = 0;   // longest output report + 1
    bool valid = false;     // the descriptor parsed without running off its end
};
HidReportLayout parseReportDescriptor(const std::uint8_t* data, size_t length);

// hidapi's enumeration list as the bus reports it: each path once, in the order of
// its first appearance (hid_enumerate lists a device once per top-level collection).
std::vector<HidDeviceInfo> uniqueDevices(const hid_device_info* list);

class HidapiBus : public HidBus {
public:
    HidapiBus();
    ~HidapiBus() override;
    HidapiBus(const HidapiBus&) = delete;
    HidapiBus& operator=(const HidapiBus&) = delete;

    // Every present HID device, each path once (see uniqueDevices).
    std::vector<HidDeviceInfo> enumerate() override;
    // nullptr when the path cannot be opened (absent, or no permission).
    std::unique_ptr<HidDevice> open(const QString& path) override;

private:
    bool initialised_ = false;
};

}  // namespace rovozo
