// Binds each switch by reference to the current UpgraderState, so a write through either name
// changes both.
bool& bAuto = orvik::UpgraderState::current().automatic;
bool& bSerial = orvik::UpgraderState::current().serial;
bool& g_manualSelectQ = orvik::UpgraderState::current().manualSelect;

namespace orvik
{
    bool& bTest_fwug = UpgraderState::current().testMode;
    bool& blhostQ = UpgraderState::current().bootLoaderProduct;
    bool& bEsc = UpgraderState::current().escape;
}
