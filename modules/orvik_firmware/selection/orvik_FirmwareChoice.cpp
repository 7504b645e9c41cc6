/*
 * Turns a firmware catalogue into the list a chooser shows, one text per child in the same order,
 * so a position in the list is also the entry's position in the catalogue.
 */
namespace orvik
{

ListChoice FirmwareChoice::make (const juce::ValueTree& catalogue)
{
    return make (catalogue, Context::current().upgrader.automatic);
}

ListChoice FirmwareChoice::make (const juce::ValueTree& catalogue, bool automatic)
{
    ListChoice choice;
    choice.details = catalogue.createCopy();

    for (const auto& entry : choice.details)
        choice.entries.add (entry["name"].toString() + " V" + entry["version"].toString());

    // A negative result from newestIn becomes position 0, even when the list is empty.
    choice.preselected = juce::jmax (0, FirmwareVersion::newestIn (catalogue));
    const UpgraderNames names (Context::current().upgrader);
    choice.confirmAtOnce = automatic && ! names.g_manualSelectQ;
    choice.shownIn = ListChoice::Chooser::firmware;
    return choice;
}

} // namespace orvik
