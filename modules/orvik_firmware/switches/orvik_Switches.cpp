bool bAuto = false;
bool bSerial = false;
bool g_manualSelectQ = false;

namespace orvik
{
    bool bTest_fwug = false;
    bool blhostQ = false;
    bool bEsc = false;
}
