namespace orvik
{

ListChoice DeviceChoice::make (int pid, const juce::String& expectedName)
{
    return make (pid, expectedName, Context::current().upgrader.automatic);
}

ListChoice DeviceChoice::make (int pid, const juce::String& expectedName, bool automatic)
{
    ListChoice choice;
    choice.entries = DeviceHelpers::getDeviceNames (true, true, true);
    choice.emptyText = noDeviceText;

    int position = expectedName.isEmpty() ? 0 : -1;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (expectedName.isEmpty())
        {
            const auto nums = getNumsOf_Fwug_and_Prod (pid, 16);

            if (nums / 16 == 0 && nums % 16 >= 1)
                position = choice.entries.indexOf (firstTargetNameByPid (pid, choice.entries));
        }
        else if (numberForDevice (expectedName, true) == 1)
        {
            position = indexForFirstDevice (expectedName, true);
        }

        if (position != -1)
            break;

        sleep_ms (150);
    }

    const auto found = position != -1;

    if (! found)
    {
        Dialogs::showMessage (Dialogs::Kind::plain, {}, "Warning: Cannot find target unit!");
        position = 0;
    }

    const UpgraderNames names (Context::current().upgrader);
    choice.preselected = position;
    choice.confirmAtOnce = found && automatic;
    choice.shownIn = ListChoice::Chooser::device;

    // The switches are read when OK is pressed, as they stand then.
    choice.accepts = [forUpgradeMode = expectedName.isNotEmpty(), &blhostQ = names.blhostQ, &bTest_fwug = names.bTest_fwug]
                     (const juce::String& entry)
    {
        const auto name = DeviceHelpers::convFwugMan (entry);
        return forUpgradeMode ? DeviceHelpers::validDeviceName (name, false, true, blhostQ)
                              : DeviceHelpers::validDeviceName (name, true, bTest_fwug, blhostQ);
    };

    return choice;
}

} // namespace orvik
