// Placeholder for the BlueZ side of the driver until it lands: no real Bluetooth bricks.
#include "../bluetooth.h"

#include "../nxt_driver.h"

namespace nxtdriver::bluetooth {

std::vector<FoundBrick> searchBricks(uint32_t) { return {}; }

int32_t pairBrick(const std::string&, const std::string&) { return NXT_ERR_BT_UNAVAILABLE; }

static RfcommConnector g_connector;

int connectRfcomm(const std::string& address, int timeoutMs, int32_t* status) {
    if (g_connector) return g_connector(address, timeoutMs, status);
    *status = NXT_ERR_BT_UNAVAILABLE;
    return -1;
}

void setRfcommConnector(RfcommConnector connector) { g_connector = std::move(connector); }

}  // namespace nxtdriver::bluetooth
