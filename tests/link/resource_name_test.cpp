// SPDX-License-Identifier: GPL-3.0-or-later
// The one parser of resource names: every form the driver gives, and the address forms a user
// types.
#include <gtest/gtest.h>

#include <ostream>

#include "link_resource_name.h"

namespace {

// One row of the table: a resource name and the parts expected from it. Rows are filled by
// position, so the order of the fields matters; swapping the two neighbouring bools would still
// compile and change what is tested.
struct NameCase {
    const char* resourceName;
    // The digit after USB is dropped, so USB0 and USB1 both give USB, but a COM port keeps its
    // number: COM3 stays COM3.
    const char* attachment;
    // Expected in colon form even where the name holds bare digits: 0016530A757B gives
    // 00:16:53:0A:75:7B. Empty when the name has no address, as with UNKNOWN or a serial port
    // path.
    const char* address;
    const char* alias;
    bool simulated;
    // Independent of simulated: one row sets both and still expects the address.
    bool firmwareUpdate;
    // Equal to the whole resource name unless that ends in an alias, which is cut off with its
    // separator.
    const char* identity;
};

// A failing case prints its name, not its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.resourceName; }

class ResourceNames : public testing::TestWithParam<NameCase> {};

// Runs once per row. EXPECT rather than ASSERT lets one run report every part that differs.
TEST_P(ResourceNames, TellWhatTheyHold) {
    const NameCase& c = GetParam();
    const ResourceParts parts = parseResourceName(c.resourceName);
    EXPECT_EQ(parts.attachment, c.attachment);
    EXPECT_EQ(parts.address, c.address);
    EXPECT_EQ(parts.alias, c.alias);
    EXPECT_EQ(parts.simulated, c.simulated);
    EXPECT_EQ(parts.firmwareUpdate, c.firmwareUpdate);
    EXPECT_EQ(parts.identity, c.identity);
}

// GoogleTest numbers the rows by position, so a row inserted in the middle renumbers the tests
// after it. The last row pins down that an empty name gives empty parts and false flags.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, ResourceNames,
    testing::Values(NameCase{"USB0::0X0694::0X0002::0016530A757B::RAW", "USB", "00:16:53:0A:75:7B", "", false,
                             false, "USB0::0X0694::0X0002::0016530A757B::RAW"},
                    NameCase{"USB1::0X0694::0X0002::UNKNOWN::RAW", "USB", "", "", false, false,
                             "USB1::0X0694::0X0002::UNKNOWN::RAW"},
                    NameCase{"USB2::0X03EB::0X6124::FIRMWARE-UPDATE", "USB", "", "", false, true,
                             "USB2::0X03EB::0X6124::FIRMWARE-UPDATE"},
                    NameCase{"COM3::/dev/rfcomm2", "COM3", "", "", false, false, "COM3::/dev/rfcomm2"},
                    NameCase{"BTH::00:16:53:0A:75:7B::NXT", "BTH", "00:16:53:0A:75:7B", "NXT", false, false,
                             "BTH::00:16:53:0A:75:7B"},
                    // An alias may hold the separator itself; the identity leaves the alias out.
                    NameCase{"BTH::00:16:53:0A:75:7C::Klasse::7", "BTH", "00:16:53:0A:75:7C", "Klasse::7",
                             false, false, "BTH::00:16:53:0A:75:7C"},
                    NameCase{"USB::SIM::0016530A757B", "USB", "00:16:53:0A:75:7B", "", true, false,
                             "USB::SIM::0016530A757B"},
                    NameCase{"USB::SIM::0016530A757B::FIRMWARE-UPDATE", "USB", "00:16:53:0A:75:7B", "", true,
                             true, "USB::SIM::0016530A757B::FIRMWARE-UPDATE"},
                    NameCase{"COM5::SIM::0016530A757B", "COM5", "00:16:53:0A:75:7B", "", true, false,
                             "COM5::SIM::0016530A757B"},
                    // Two simulated Bluetooth bricks differ in their address, the last field.
                    NameCase{"BTH::SIM::0016530A757B", "BTH", "00:16:53:0A:75:7B", "", true, false,
                             "BTH::SIM::0016530A757B"},
                    NameCase{"BTH::SIM::0016530A757C", "BTH", "00:16:53:0A:75:7C", "", true, false,
                             "BTH::SIM::0016530A757C"},
                    NameCase{"", "", "", "", false, false, ""}));

TEST(BluetoothAddress, TakesTheTwoFormsInEitherCase) {
    EXPECT_EQ(canonicalBluetoothAddress("00:16:53:0a:75:7b"), "00:16:53:0A:75:7B");
    EXPECT_EQ(canonicalBluetoothAddress("0016530a757B"), "00:16:53:0A:75:7B");
    // Rejection is an empty string. The inputs are nothing at all, five pairs, dashes, a non-hex
    // G, a trailing colon and a plain name; the streamed text tells which one failed.
    for (const char* wrong :
         {"", "00:16:53:0A:75", "00-16-53-0A-75-7B", "0016530A757G", "00:16:53:0A:75:7B:", "Klasse 1"})
        EXPECT_EQ(canonicalBluetoothAddress(wrong), "") << wrong;
}

}  // namespace
