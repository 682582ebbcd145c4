// The network read time-out of the printer link, set from tests whose
// translation units see the main window's stand-in of the same name.
#include "printers/UnitServiceEthernet.h"

namespace servicepagetest {
void setNetworkReadTimeoutMs(int ms) { FormServiceEthernet().setDataReadTimeoutMs(ms); }
}  // namespace servicepagetest
