namespace orvik
{


bool blhostExistP (juce::String path)
{
    if (path.isEmpty())
        path = defaultBlhostPath;

    return juce::File::getCurrentWorkingDirectory().getChildFile (path).existsAsFile();
}

int blhostRun (UpgraderState& state, juce::String command, juce::String argument)
{
    const UpgraderNames names (state);
    const auto& g_blhost = names.g_blhost;
    const auto& blhostTimeoutMs = names.blhostTimeoutMs;
    if (g_blhost.isEmpty())
        return 0;

    juce::StringArray arguments { g_blhost, "-u" };
    const auto word = command.toLowerCase();

    if (word == "keep")
        arguments.addArray ({ "--", "get-property", "1" });
    else if (word == "erase")
        arguments.addArray ({ "--", "flash-erase-region", "0x6000f000", "0x10000" });
    else if (word == "write")
        arguments.addArray ({ "--", "write-memory", "0x60010000", argument });
    else if (word == "reset")
        arguments.addArray ({ "-t", argument, "--", "reset" });
    else
        return 0;

    // The tool gets its arguments as they are, with no shell in between, so nothing in a
    // file name can make it run anything else. It runs on a thread of its own while the
    // window stays live; the step that asked waits for it (and for its time limit).
    ToolProcess::Outcome outcome;
    whileMessageLoopRuns ([&outcome, &arguments, &blhostTimeoutMs]
    {
        outcome = ToolProcess::run (arguments, blhostTimeoutMs);
        return juce::Result::ok();
    },
    [] { ToolProcess::endAllRunning(); });
    sleep_ms (100);

    if (outcome.timedOut)
        return -1;

    const auto output = juce::String (outcome.output);

    if (! output.containsIgnoreCase ("status = "))
        return -1;

    return output.containsIgnoreCase ("Success") ? 1 : 0;
}

//==============================================================================
BootLoaderSteps::Discovery BootLoaderSteps::step1 (UpgraderState& state, int pid, const std::function<void (const juce::String&)>& setTitle)
{
    const UpgraderNames names (state);
    auto& g_pureTarNum = names.g_pureTarNum;
    const auto& g_blhost = names.g_blhost;
    const auto& bEsc = names.bEsc;
    const auto& bAuto = names.bAuto;
    Discovery d;
    g_pureTarNum = 0;

    if (! blhostExistP (g_blhost))
    {
        d.error = "Lacked of upgrade tool!";
        return d;
    }

    auto count = cntPureTargets (pid);

    if (count == 0)
    {
        for (int attempt = 1; attempt <= 11; ++attempt)
        {
            count = cntPureTargets (pid);

            if (count > 0 || bEsc)
                break;

            setTitle ("Waiting for target device..." + juce::String (attempt));
            sleep_ms (1000);
        }
    }

    setTitle ({});
    count = cntPureTargets (pid);

    if (count == 0)
    {
        switch (blhostRun (state, "reset", "100"))
        {
            case 1:
                sleep_ms (100);
                g_pureTarNum = juce::jmax (g_pureTarNum, cntPureTargets (pid));
                break;

            case -1:
                d.error = "Target device not found!";
                break;

            default:
                d.error = "Reset failed! Please try to power off your unit and wait for 5 seconds, then turn back on again for reset";
                break;
        }
    }

    g_pureTarNum = cntPureTargets (pid);

    if (g_pureTarNum > 0)
    {
        d.found = true;

        if (bAuto)
        {
            d.chosenDevice = getFirstTarWithMaxPortNum (DeviceHelpers::getDeviceNames0 (true, true, true), pid, true);
            d.product = (int) Product::pidFromDeviceName (d.chosenDevice);
        }
    }
    else if (d.error.isEmpty())
    {
        d.error = "Target device not found!";
    }

    return d;
}

juce::String BootLoaderSteps::step2 (UpgraderState& state, int pid, const juce::String& selectedDevice)
{
    const UpgraderNames names (state);
    auto& g_pureTarNum = names.g_pureTarNum;
    auto& bToReset = names.bToReset;
    g_pureTarNum = cntPureTargets (pid);

    if (g_pureTarNum < 1)
        return "No target!";

    auto output = MidiPorts::openOutputNamed (DeviceHelpers::convFwugMan (selectedDevice));

    if (output == nullptr)
        return "Target device is occupied!";

    juce::String error;
    sleep_ms (100);
    output->sendMessageNow (startMarker());
    output->sendMessageNow (makeFirmwareUpgradeRequest (pid));
    sleep_ms (2);
    sleep_ms (100);

    if (cntPureTargets (pid) >= g_pureTarNum)
    {
        error = "Device cannot enter Firmeware Upgrade mode!";
    }
    else
    {
        sleep_ms (300);

        if (blhostRun (state, "keep", "100") == 1)
            bToReset = true;
        else
            error = "Boot loader error!";
    }

    output = nullptr;
    return error;
}

juce::Result BootLoaderSteps::step5 (UpgraderState& state)
{
    const UpgraderNames names (state);
    const auto& g_filepath_of_fw = names.g_filepath_of_fw;
    auto& bToReset = names.bToReset;
    if (blhostRun (state, "erase", "100") != 1)
        return juce::Result::fail ("Erase failed!");

    if (blhostRun (state, "write", g_filepath_of_fw) != 1)
        return juce::Result::fail ("Write firmware failed!");

    const auto reset = blhostRun (state, "reset", "100");
    bToReset = false;

    if (reset != 1)
        return juce::Result::fail ("Your firmware has been upgraded! Power off your unit and wait for 5 seconds, "
                                   "then turn back on for changes to take effect");

    return juce::Result::ok();
}

void BootLoaderSteps::resetOnClose (UpgraderState& state)
{
    const UpgraderNames names (state);
    const auto& blhostQ = names.blhostQ;
    const auto& bToReset = names.bToReset;
    if (blhostQ && bToReset)
        blhostRun (state, "reset", "100");
}

} // namespace orvik
