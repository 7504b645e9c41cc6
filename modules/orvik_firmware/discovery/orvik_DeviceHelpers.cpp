namespace orvik
{

namespace
{
    const juce::String upgradeName { upgradePortName };

    bool isGenericMakerPort (const juce::String& name)
    {
        return name.toLowerCase().trim().matchesWildcard ("ORVIK*Midi*", true);
    }

    bool isNumberedPort (const juce::String& name, bool ignoreCase)
    {
        // The question mark stands for exactly one character, so a name ending in "Port 12" is not
        // a numbered port.
        return name.matchesWildcard ("* Port ?", ignoreCase);
    }

    /** The ports every system lists of its own (on Linux the loop-back "Midi Through" ports),
        which are never a keyboard. */
    bool isSystemPort (const juce::String& name)
    {
        return name.trim().startsWithIgnoreCase ("Midi Through");
    }

    /** The system's list without duplicates, blank names and the system's own ports, in list order. */
    juce::StringArray cleanedNames (bool outputs)
    {
        const auto raw = outputs ? MidiPorts::getOutputNames() : MidiPorts::getInputNames();
        juce::StringArray names;

        for (const auto& n : raw)
            if (n.trim().isNotEmpty() && ! isSystemPort (n) && ! names.contains (n))
                names.add (n);

        return names;
    }

    juce::StringArray filteredNames (bool outputs, bool acceptNormal, bool acceptAll, bool bootTool)
    {
        juce::StringArray names;

        for (const auto& n : cleanedNames (outputs))
            if (DeviceHelpers::validDeviceName (n, acceptNormal, acceptAll, bootTool))
                names.add (n);

        return names;
    }
}

bool DeviceHelpers::validDeviceName (const juce::String& name, bool acceptNormal, bool acceptAll, bool bootTool)
{
    // This comes first, so acceptAll and the synthesizer rule below have no effect when normal
    // ports are not accepted.
    if (! acceptNormal)
        return check_device_with_step3_logic (name);

    if (name.containsIgnoreCase ("Microsoft"))
        return false;

    if (acceptAll)
        return true;

    if (name.containsIgnoreCase (upgradeName))
        return false;

    // Windows-style names depend on bootTool alone; numbered ports pass with either setting, and
    // remaining names pass only without it.
    if (name.matchesWildcard ("MIDIOUT? (*)", true) || name.matchesWildcard ("MIDIIN? (*)", true))
        return bootTool;

    if (isNumberedPort (name, true))
        return true;

    return ! bootTool;
}

juce::StringArray DeviceHelpers::getDeviceNames0 (bool outputs, bool acceptNormal, bool acceptAll)
{
    const bool& blhostQ = Context::current().upgrader.bootLoaderProduct;
    return filteredNames (outputs, acceptNormal, acceptAll, blhostQ);
}

juce::StringArray DeviceHelpers::getDeviceNames (bool outputs, bool acceptNormal, bool acceptAll)
{
    auto names = getDeviceNames0 (outputs, acceptNormal, acceptAll);

    for (auto& n : names)
        n = convFwug (n);

    return names;
}

juce::StringArray DeviceHelpers::getIapDeviceNames (bool outputs, bool productsOnly)
{
    // bootTool is fixed to false here, so the blhostQ switch does not change this list.
    return filteredNames (outputs, true, ! productsOnly, false);
}

juce::String DeviceHelpers::convFwug (const juce::String& name)
{
    // The display text itself contains upgradeName, which is how convFwugMan recognises it later.
    return name.containsIgnoreCase (upgradeName) ? juce::String ("Orvik firmware upgrade manager") : name;
}

juce::String DeviceHelpers::convFwugMan (const juce::String& shown)
{
    if (! shown.containsIgnoreCase (upgradeName))
        return shown;

    // Goes back by position, since the display text has lost the real port name. Several
    // upgrade-mode ports share one text and resolve to the first; a port that has gone gives an
    // empty name.
    const auto index = getDeviceNames (true, true, true).indexOf (shown);
    return index >= 0 ? getDeviceNames0 (true, true, true)[index] : juce::String();
}

//==============================================================================
int numberForDevice (juce::StringRef part, bool outputs)
{
    int count = 0;

    for (const auto& n : (outputs ? MidiPorts::getOutputNames() : MidiPorts::getInputNames()))
        if (n.contains (part))
            ++count;

    return count;
}

int indexForFirstDevice (juce::StringRef part, bool outputs)
{
    const auto names = DeviceHelpers::getDeviceNames0 (outputs, true, true);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].contains (part))
            return i;

    return -1;
}

juce::String firstTargetNameByPid (int pid, const juce::StringArray& names)
{
    for (const auto& n : names)
        if ((int) Product::pidFromDeviceName (n) == pid)
            return n;

    return {};
}

int cntPureTargets (int pid)
{
    int count = 0;

    // A unit with ports 1 and 2 counts once, through its port 1.
    for (const auto& n : DeviceHelpers::getDeviceNames (true, true, true))
        if ((int) Product::pidFromDeviceName (n) == pid
             && (! isNumberedPort (n, true) || n.matchesWildcard ("* Port 1", true)))
            ++count;

    return count;
}

int getPortNumOfDevc (juce::String name)
{
    // Letter case matters here, unlike in cntPureTargets; a name in another case is treated as
    // unnumbered and gives 1.
    if (! isNumberedPort (name, false))
        return 1;

    const auto last = name.getLastCharacter();
    return (last >= '0' && last <= '9') ? (int) (last - '0') : -1;
}

juce::String getFirstTarWithMaxPortNum (juce::StringArray names, int pid, bool allowGeneric)
{
    juce::String answer;
    int best = -1;

    for (const auto& n : names)
    {
        if ((int) Product::pidFromDeviceName (n) == pid)
        {
            const auto port = getPortNumOfDevc (n);

            // The strict comparison keeps the first of equal ports: 1, 3, 3 gives the first 3. A
            // port number of -1 never wins.
            if (port > best)
            {
                best = port;
                answer = n;
            }
        }
        else if (best == -1 && allowGeneric && isGenericMakerPort (n))
        {
            // best stays -1, so a later product port still replaces this one; among generic ports
            // the last seen stays.
            answer = n;
        }
    }

    return answer;
}

bool check_device_with_step3_logic (juce::String name)
{
    if (name.containsIgnoreCase (upgradeName))
        return true;

    const UpgraderNames names (Context::current().upgrader);
    return names.bTest_fwug && ! names.bAuto && isGenericMakerPort (name);
}

int getDevcMainVersion (juce::String name)
{
    // indexOfChar gives -1 without a point and 0 for a leading one; neither has a character before
    // it to read.
    const auto point = name.indexOfChar ('.');

    if (point <= 0)
        return 0;

    const auto c = name[point - 1];
    return (c >= '0' && c <= '9') ? (int) (c - '0') : 0;
}

bool isDevcWithMidioutP (juce::String name)     { return name.matchesWildcard ("MIDIOUT? (*)", false); }
bool isDevcWithMidiinP (juce::String name)      { return name.matchesWildcard ("MIDIIN? (*)", false); }
bool isDevcWithPortP (juce::String name)        { return isNumberedPort (name, false); }
#if JUCE_WINDOWS
bool isWindows()                                { return true; }
#else
bool isWindows()                                { return false; }
#endif

int getNumsOf_Fwug_and_Prod (int pid, int base)
{
    int upgrade = 0, product = 0;

    for (const auto& n : MidiPorts::getOutputNames())
    {
        if (n.contains (upgradeName))
            ++upgrade;

        if ((int) Product::pidFromDeviceName (n) == pid)
            ++product;
    }

    // Two counts in one number: one upgrade port and two product ports with base 16 give 18, read
    // back as 18 / 16 = 1 and 18 % 16 = 2. This works only while the product count stays below
    // base.
    return upgrade * base + product;
}

bool isFwugDevice (const juce::String& name)
{
    return name.containsIgnoreCase (upgradePortName);
}

} // namespace orvik
