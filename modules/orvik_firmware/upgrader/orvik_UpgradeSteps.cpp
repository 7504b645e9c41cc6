// The wizard's five steps: find the device, put it into upgrade mode, open its upgrade port,
// obtain the firmware, write it.

namespace orvik
{

namespace
{
    // The texts only the steps show.
    const juce::String upgradeMarker { upgradePortName };
    const juce::String leaveQuestion { "It looks like some of your units are already in firmware upgrade mode. \n Do you want to let them leave firmware upgrade mode?" };
    const juce::String notUpgradable { "This device may be not able to be upgraded by this software." };
    const juce::String onlyOne { "Connect ONLY the device you want to update." };
    const juce::String noKeyboard { "No Orvik keyboard was found.\n\nCheck that it is connected directly to this computer by its USB cable "
                                    "(no hub), that it is switched on, and that no other program is holding its MIDI port; "
                                    "then click \"Start\" again." };
    bool matchesTestPattern (const juce::String& name)   { return name.matchesWildcard ("ORVIK*Midi*", true); }
}

UpgradeSession::StepEnd UpgradeSession::step1()
{
    online = onlineDefault;
    selectedDevice = {};
    bEsc = false;
    updateProgress (-1);

    // A new run: what the last one ended with is no longer what is happening.
    setHeading ("Upgrade Progress");
    protectUI (true);

    const auto found = findDevices();

    if (bResetTitle)
        SetTitle ({}, false);

    protectUI (false);
    updateProgress (-1);

    // In automatic mode the run goes on to step 2, except in test mode.
    const auto wentOn = [this] (int goOnWith)
    {
        goonStep1 (goOnWith);
        return bTest_fwug ? StepEnd::waitForUser() : StepEnd::then (2);
    };

    if (found.error.isNotEmpty())
        return reportDevice ({ -1, found.error, false });

    if (found.chosenDevice.isNotEmpty())
    {
        selectedDevice = found.chosenDevice;
        return wentOn (found.product);
    }

    // The user chooses, or a port the caller chose is taken as the chooser's answer, under
    // the chooser's rule (one the list does not offer: the entry it shows first).
    const auto choice = DeviceChoice::make (pid, {}, automatic());
    const auto chosen = request.port.isNotEmpty() ? chosenByCaller (choice, choice.entries.indexOf (request.port))
                                                  : Dialogs::choose (choice, "Choose Your Orvik Device", view.dialogParent());

    if (! chosen.has_value())
    {
        SetTitle ({}, false);
        updateProgress (-1);
        return StepEnd::stopped();
    }

    selectedDevice = choice.textOf (*chosen);

    // OK on an empty list: there is nothing to name, only what to check.
    if (selectedDevice.trim().isEmpty())
    {
        showInfo ("Firmware Upgrade", noKeyboard);
        return StepEnd::stopped();
    }

    setPidAndProd ((int) Product::pidFromDeviceName (selectedDevice));
    blhostQ = blhostP (pid);

    const auto verdict = judgeChosenDevice();

    if (verdict.error.isEmpty())
        return wentOn (verdict.goOnWith);

    return reportDevice (verdict);
}

std::optional<int> UpgradeSession::chosenByCaller (const ListChoice& choice, int named)
{
    const auto index = named >= 0 ? named : choice.shownFirst();
    return choice.mayConfirm (index) ? std::optional<int> (index) : std::nullopt;
}

UpgradeSession::FoundDevices UpgradeSession::findDevices()
{
    if (blhostQ)
    {
        const auto found = BootLoaderSteps::step1 (context.upgrader, pid, [this] (const juce::String& t) { SetTitle (t, false); });
        return { found.error, found.error.isEmpty() ? found.chosenDevice : juce::String(), found.product };
    }

    // Nothing can be listed at all: waiting for a keyboard would only hide the cause.
    if (const auto problem = MidiPorts::serviceProblem())
        return { problem.describe ({}), {}, pid };

    // Up to 15 seconds (20 in automatic mode) for a keyboard to come, counted in the title.
    const auto seconds = (automatic() ? 4 : 3) * 5;

    for (int poll = 0; poll < seconds; ++poll)
    {
        if (! DeviceHelpers::getIapDeviceNames (false, ! bTest_fwug).isEmpty() || bEsc || MidiInputHandler::wasStopRequested())
            break;

        sleep_ms (1000);
        SetTitle (juce::String::formatted ("(%d)", poll + 1) + " No Orvik keyboard found yet: check its USB cable and power", false);
    }

    return { {}, {}, pid };
}

/*  What the device chosen in step 1 leads to, in order:

    | the chosen port                                  | test mode | goes on with               | otherwise            |
    |--------------------------------------------------|-----------|----------------------------|----------------------|
    | no product, a unit in upgrade mode               | on        | the product (one unit only)| only one             |
    |                                                  | off       | -                          | ask to leave         |
    | no product, a test pattern                       | on        | the product                | not upgradable       |
    | no product                                       | any       | -                          | not upgradable       |
    | a product while a unit is in upgrade mode        | any       | -                          | ask to leave         |
    | any Orvik product ("O")                          | any       | it (one port only)         | only one             |
    | the product the wizard was opened for            | any       | it (one port only)         | only one             |
    | another product                                  | any       | -                          | this Vask cannot     |
*/
UpgradeSession::DeviceVerdict UpgradeSession::judgeChosenDevice()
{
    const auto goOnPid = bForAnyOrvik ? pidBefore : pidAtOpen;
    const auto onlyOneOf = [] (const juce::String& port, int goOnWith) -> DeviceVerdict
    {
        return numberForDevice (port, true) < 2 ? DeviceVerdict { goOnWith, {}, false } : DeviceVerdict { -1, onlyOne, false };
    };

    if (product.isUnknown() && selectedDevice.containsIgnoreCase (upgradeMarker))
        return bTest_fwug ? onlyOneOf (upgradeMarker, goOnPid) : DeviceVerdict { -1, leaveQuestion, true };

    if (product.isUnknown() && matchesTestPattern (selectedDevice))
        return bTest_fwug ? DeviceVerdict { goOnPid, {}, false } : DeviceVerdict { -1, notUpgradable, false };

    if (product.isUnknown())
        return { -1, notUpgradable, false };

    if (numberForDevice (upgradeMarker, true) > 0)
        return { -1, leaveQuestion, true };

    if (bForAnyOrvik)
        return onlyOneOf (selectedDevice, pid);

    if ((int) product == pidAtOpen)
        return onlyOneOf (selectedDevice, pidAtOpen);

    return { -1, "The current Vask cannot upgrade for this device.", false };
}

UpgradeSession::StepEnd UpgradeSession::reportDevice (const DeviceVerdict& verdict)
{
    if (verdict.askToLeave)
    {
        const auto leave = automatic() || Dialogs::askOkCancel (Dialogs::Kind::warning, "Firmware Upgrade", verdict.error, "Yes", "No", view.dialogParent());

        if (leave && ! resetAllFwug0())
        {
            const juce::String stillThere ("It looks like your device is still in firmware upgrade mode. \nPlease turn off and turn on the device and try again.");
            showWarning ("Firmware Upgrade", stillThere);
            return StepEnd::failed (stillThere);
        }

        return StepEnd::failed (verdict.error);
    }

    if (verdict.error == notUpgradable)
        showInfo ("Firmware Upgrade", "\"" + selectedDevice + "\"\n" + verdict.error);
    else
        showWarning ("Firmware Upgrade", verdict.error);

    return StepEnd::failed (verdict.error);
}

bool UpgradeSession::goonStep1 (int newPid)
{
    setPidAndProd (newPid);
    const auto name = getWindowName() + ": " + Product::getName ((Product::PID) newPid);

    view.setWindowName (name);

    updateProgress (0);
    return true;
}

UpgradeSession::StepEnd UpgradeSession::step2()
{
    updateProgress (0);
    const auto portName = DeviceHelpers::convFwugMan (selectedDevice);
    protectUI (true);
    juce::String error = "Unable to enter Firmware Upgrade mode!";
    blhostQ = blhostP (pid);
    bool success = false;

    if (blhostQ)
    {
        const auto bootError = BootLoaderSteps::step2 (context.upgrader, pid, selectedDevice);
        success = bootError.isEmpty();

        if (! success)
            error = bootError;
    }
    else
    {
        sleep_ms (100);
        PortProblem why;
        auto output = MidiPorts::openOutputNamed (portName, false, &why);

        if (output != nullptr && isFwugDevice (output->getName()))
        {
            success = true;
        }
        else if (output != nullptr)
        {
            // A stop asked for sends no further request, but the wait for one already sent goes
            // on, so that a unit that enters upgrade mode is there to be let go again.
            for (int attempt = 0; attempt < 3 && ! success && ! bEsc && ! MidiInputHandler::wasStopRequested(); ++attempt)
            {
                sendUpgradeModeRequest (*output, pid);

                for (int poll = 0; poll < 8 && ! success && ! bEsc; ++poll)
                {
                    for (int i = 0; i < 5; ++i)
                        sleep_ms (100);

                    success = numberForDevice (upgradeMarker, true) > 0;
                }
            }
        }
        else
        {
            success = numberForDevice (upgradeMarker, true) > 0;

            // Not opened: another program holds it, the MIDI service refuses us, or it has gone;
            // the reason follows the step's own text.
            if (! success && why)
                error << " " << why.describe (portName);
        }
    }

    protectUI (false);

    if (success)
    {
        updateProgress (1);
        return StepEnd::then (3);
    }

    if (bTest_fwug && matchesTestPattern (selectedDevice))
    {
        updateProgress (1);
        return StepEnd::waitForUser();
    }

    updateProgress (0);

    if (MidiInputHandler::wasStopRequested())
        return StepEnd::stopped();

    if (! serial())
        showWarning ("Firmware Upgrade", error);

    return StepEnd::failed (error);
}

UpgradeSession::StepEnd UpgradeSession::step3()
{
    if (blhostQ)
    {
        updateProgress (2);
        return StepEnd::then (4);
    }

    updateProgress (1);
    enableStartAndEnter (false);
    protectUI (true);
    sleep_ms (50);
    ensureHandler();

    // A run for a port the caller chose takes the unit in upgrade mode the search found; the
    // user chooses otherwise.
    const auto choice = DeviceChoice::make (pid, upgradeMarker, automatic());
    const auto chosen = request.port.isNotEmpty() ? chosenByCaller (choice, -1)
                                                  : Dialogs::choose (choice, "Choose Your Orvik Device", view.dialogParent());
    protectUI (false);
    updateProgress (1);

    if (! chosen.has_value())
    {
        updateProgress (1);
        enableStart (true);
        return StepEnd::stopped();
    }

    // In automatic mode step 4 follows whatever the port did: its failure has been said.
    auto end = StepEnd::then (4);

    upgradeDevice = DeviceHelpers::convFwugMan (choice.textOf (*chosen));

    if (! check_device_with_step3_logic (upgradeDevice))
    {
        end.text = "Please select the unit \"Orvik firmware upgrade\"";
        showWarning ("Step 3", end.text);
        updateProgress (1);
        enableStart (true);
    }
    else
    {
        // One of the maker's other models shows two products under one name; its upgrade
        // port's main version tells them apart.
        const auto version = getDevcMainVersion (upgradeDevice);

        if (pid == 165 || pid == 166)
        {
            pidBefore = pid;
            setPidAndProd (version == 1 ? 165 : 166);
        }

        midiHandler->start (upgradeDevice);
        sleep_ms (10);

        if (midiHandler->isOpen())
        {
            updateProgress (2);
            enableStart (false);
        }
        else
        {
            const auto why = midiHandler->getOpenProblem();
            end.text = "Could not open the selected MIDI input device: " + upgradeDevice + ". "
                       + (why.kind == PortProblem::failed || ! why ? "It is in use by another program or cannot be opened."
                                                                   : why.describe (upgradeDevice));
            showInfo ("Midi Device", end.text);
            updateProgress (1);
            enableStart (true);
        }
    }

    return end;
}

UpgradeSession::StepEnd UpgradeSession::step4()
{
    updateProgress (2);
    enableStartAndEnter (false);
    ensureHandler();
    keptImageNote = {};
    imageVersion = {};

    if (obtainImage() != Obtained::image)
        return runFailure.isNotEmpty() ? StepEnd::failed (runFailure) : StepEnd::stopped();

    return bEsc ? StepEnd::stopped() : StepEnd::then (5);
}

/*  Where step 4's image comes from: one decision, then the stages it leads to.

    | the run has                    | product          | online | first stage          | on "need a file"  |
    |--------------------------------|------------------|--------|----------------------|-------------------|
    | an image given (the tool)      | MIDI             | any    | takeGivenImage       | -                 |
    | nothing                        | MIDI             | yes    | obtainFromCatalogue  | pickImageByHand   |
    | nothing                        | boot-loader tool | yes    | obtainForTool        | pickImageByHand   |
    | nothing                        | any              | no     | -                    | pickImageByHand   |

    Each stage ends in one outcome: the image is loaded, a file is to be picked by hand, or the
    step ends here (cancelled, refused, up to date, or a failure already said). The MIDI
    keyboards' catalogue stage is the image policy's (FirmwareSupply::obtain), which the tool
    runs too; the wizard answers its questions. */
UpgradeSession::Obtained UpgradeSession::obtainImage()
{
    if (givenImage.has_value() && ! blhostQ)
        return takeGivenImage();

    g_manualSelectQ = false;
    bool unreachable = false;
    const auto first = ! online ? Obtained::needFile
                     : blhostQ ? obtainForTool()
                               : obtainFromCatalogue (unreachable);

    return first == Obtained::needFile ? pickImageByHand (unreachable) : first;
}

UpgradeSession::Obtained UpgradeSession::takeGivenImage()
{
    fwFile = givenImage->origin;
    imageVersion = FirmwareSupply::versionInName (fwFile.getFileNameWithoutExtension());
    midiHandler->openProgram (givenImage->bytes, givenImage->origin);
    imageLoaded();
    return Obtained::image;
}

void UpgradeSession::imageLoaded()
{
    updateProgress (3);
    enableStartAndEnter (false);

    // Why the image was asked for is answered now; what is left is to write it.
    setHeading ((imageVersion.isNotEmpty() ? "Firmware " + imageVersion : juce::String ("The firmware"))
                + " is ready: click \"Upgrade\" to write it to the keyboard.");
}

juce::Result UpgradeSession::fetchCatalogue()
{
    // Filled on the worker thread and handed over once it has finished.
    juce::ValueTree fetched ("firmwares");
    const auto asking = pid;
    const auto result = whileWaiting ([&fetched, asking] { return Product::fetchAvailableFirmwares (asking, fetched); });

    catalogue = fetched;
    return result;
}

UpgradeSession::Obtained UpgradeSession::fromKept (KeptImage kept, Obtained otherwise)
{
    switch (kept)
    {
        case KeptImage::written:     return Obtained::image;
        case KeptImage::cancelled:   return Obtained::ended;
        case KeptImage::declined:    break;
    }

    return otherwise;
}

// The wizard as the image policy's asker: its waits keep the window live with the buttons
// off, its choices are the version chooser and the box about the kept image.
juce::Result UpgradeSession::whileWaiting (std::function<juce::Result()> work)
{
    const auto enabled = buttonEnabled;

    protectUI (true);
    const auto result = whileMessageLoopRuns (std::move (work));
    protectUI (false);
    buttonEnabled = enabled;
    view.showSessionState();
    return result;
}

void UpgradeSession::catalogueArrived (const juce::ValueTree& fetched, bool unreachable)
{
    catalogue = fetched;
    describeStep4 (unreachable);
}

std::optional<int> UpgradeSession::chooseVersion (const juce::ValueTree& entries)
{
    // The newest is offered first, wherever the catalogue lists it; automatic mode takes it.
    return Dialogs::choose (FirmwareChoice::make (entries, automatic()), "Firmware Version", view.dialogParent());
}

FirmwareSupply::Asker::KeptAnswer UpgradeSession::offerKept (const FirmwareCache::Image& kept)
{
    switch (confirmKeptImage (kept, 0.0))
    {
        case KeptImage::written:    return KeptAnswer::write;
        case KeptImage::declined:   return KeptAnswer::chooseFile;
        case KeptImage::cancelled:  break;
    }

    return KeptAnswer::stop;
}

UpgradeSession::Obtained UpgradeSession::obtainFromCatalogue (bool& unreachable)
{
    auto obtained = FirmwareSupply::obtain (pid, *this);
    unreachable = obtained.unreachable;

    if (obtained.stage == FirmwareSupply::Obtained::Stage::download)
        updateProgress (2);

    switch (obtained.kind)
    {
        case FirmwareSupply::Obtained::Kind::image:
            if (obtained.image.kept.has_value())
                keptImageLoaded (obtained.image);
            else
                imageArrived (obtained.image);

            return Obtained::image;

        case FirmwareSupply::Obtained::Kind::needFile:
            if (obtained.keptFailure.isNotEmpty())
                showWarning ("Firmware Upgrade", obtained.keptFailure + "\nChoose a firmware file instead.");

            return Obtained::needFile;

        case FirmwareSupply::Obtained::Kind::stopped:
            return Obtained::ended;

        case FirmwareSupply::Obtained::Kind::failed:
            break;
    }

    if (obtained.stage == FirmwareSupply::Obtained::Stage::catalogue)
    {
        Dialogs::showMessageAsync (Dialogs::Kind::plain, "Firmware Upgrade", obtained.failure);
        return Obtained::ended;
    }

    // A failed download never leads to writing a stale image or none.
    fwFile = juce::File();
    showWarning ("Firmware Download", obtained.refused ? obtained.failure : juce::String ("Could not download firmware file"));
    return Obtained::ended;
}

void UpgradeSession::imageArrived (const FirmwareSupply::Image& image)
{
    fwFile = image.origin;
    imageVersion = image.version;
    midiHandler->openProgram (image.bytes, image.origin);
    imageLoaded();
}

UpgradeSession::Obtained UpgradeSession::obtainForTool()
{
    const auto fetched = fetchCatalogue();

    if (fetched.getErrorMessage().containsIgnoreCase ("unavailable"))
        return fromKept (useKeptImageForTool(), Obtained::needFile);

    if (catalogue.getNumChildren() == 0)
        return Obtained::needFile;

    // The unit's version, from its name, against the first entry's image; a unit that is not
    // older than that one, where the catalogue lists more, against the newest, which the user
    // then confirms in the version chooser even in automatic mode.
    if (FirmwareVersion::compare (selectedDevice, catalogue.getChild (0)["fw"].toString()) >= 0)
    {
        const auto newest = catalogue.getChild (FirmwareVersion::newestIn (catalogue));

        if (catalogue.getNumChildren() == 1 || FirmwareVersion::compare (selectedDevice, newest["version"].toString()) >= 0)
        {
            showInfo ("Firmware Upgrade", "Your device is up-to-date.");
            return Obtained::ended;
        }

        g_manualSelectQ = true;
    }

    return downloadForTool();
}

UpgradeSession::Obtained UpgradeSession::downloadForTool()
{
    const auto index = chooseVersion (catalogue);

    if (! index.has_value())
        return Obtained::ended;

    // The tool's images are its own: they are not held to the keyboards' sizes.
    imageVersion = catalogue.getChild (*index)["version"].toString();
    const auto downloaded = FirmwareSupply::download (pid, catalogue, *index, *this, false);
    updateProgress (2);

    if (downloaded.kind != FirmwareSupply::Obtained::Kind::image)
        return Obtained::needFile;

    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("firmware", ".bin");
    fwFile = target;

    if (! SafeFile::replaceWithData (target, downloaded.image.bytes.getData(), downloaded.image.bytes.getSize()))
        return Obtained::needFile;

    g_filepath_of_fw = target.getFullPathName();
    downloadedForTool = target;
    imageLoaded();
    return Obtained::image;
}

UpgradeSession::Obtained UpgradeSession::pickImageByHand (bool serverUnreachable)
{
    // Why a file is asked for, when it is not the user's own choice.
    if (serverUnreachable && ! FirmwareCache::newestImage (pid).has_value())
        setHeading ("The firmware server cannot be reached and no firmware has been kept from an earlier download: "
                    "choose a firmware file.");

    // A file that has gone since (a download's temporary copy) is no place to start from. The
    // chooser's title says why it opens when the user did not ask for a file of their own.
    const auto start = fwFile.exists() ? fwFile : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto chosen = Dialogs::chooseFileToOpen (serverUnreachable ? "Choose The Firmware File: the firmware server cannot be reached"
                                                                     : "Choose The Firmware File",
                                                   start, "*.bin");
    const auto button = UpgradeHelpers::buttonNameForStep (3, onlineDefault);

    // The way out of a step that ends with the unit in upgrade mode and nothing to write: after
    // a cancel, or after the file was refused.
    const auto nothingTaken = [this, &button] (bool refused)
    {
        if (! blhostQ && ! refused)
            setHeading ("The keyboard is still in firmware upgrade mode: click \"" + button
                        + "\" to choose a firmware file, then \"Upgrade\"; or unplug the keyboard to leave upgrade mode.");
        else if (! blhostQ)
            setHeading ("The file was refused. The keyboard stays in firmware upgrade mode: click \"" + button
                        + "\" for another file, or unplug it to leave.");
        else
            setHeading ((refused ? "The file was refused. " : "") + juce::String ("Click \"") + button + "\" to choose a firmware file.");

        return Obtained::ended;
    };

    if (chosen == juce::File())
        return nothingTaken (false);

    if (const auto named = FirmwareSupply::checkName (chosen, midiHandler->get_pid()); named.failed())
    {
        // The next chooser starts in the refused file's folder, not on its name.
        const auto text = named.getErrorMessage();
        fwFile = chosen.getParentDirectory();

        if (! blhostQ)
            showWarning ("Load File", text);
        else if (! serial())
            showWarning ("Firmware Upgrade", text);

        return nothingTaken (true);
    }

    fwFile = chosen;
    imageVersion = FirmwareSupply::versionInName (chosen.getFileNameWithoutExtension());

    if (blhostQ)
    {
        g_filepath_of_fw = chosen.getFullPathName();
        imageLoaded();
        return Obtained::image;
    }

    FirmwareSupply::Image image;

    if (const auto read = FirmwareSupply::read (chosen, image); read.failed())
    {
        // Refused before any byte goes to the keyboard, saying which check failed.
        fwFile = chosen.getParentDirectory();
        showWarning ("Load File", read.getErrorMessage());
        return nothingTaken (true);
    }

    imageArrived (image);
    return Obtained::image;
}

UpgradeSession::KeptImage UpgradeSession::useKeptImageForTool()
{
    const auto kept = FirmwareCache::newestImage (pid);

    if (! kept.has_value())
        return KeptImage::declined;

    const auto unitVersion = FirmwareVersion::read (selectedDevice);

    if (const auto confirmed = confirmKeptImage (*kept, unitVersion); confirmed != KeptImage::written)
        return confirmed;

    return loadKeptImageForTool (*kept);
}

UpgradeSession::KeptImage UpgradeSession::confirmKeptImage (const FirmwareCache::Image& kept, double unitVersion)
{
    // A unit that says its version gets the same up-to-date check as a catalogue's version
    // does, and an older image than it has is never written without asking, in any mode.
    const auto keptVersion = FirmwareVersion::read (kept.version);

    if (unitVersion > 0.0 && keptVersion == unitVersion)
    {
        showInfo ("Firmware Upgrade", "The firmware server cannot be reached. Your device is up-to-date with the kept firmware "
                                          + kept.version + ".");
        return KeptImage::cancelled;
    }

    if (unitVersion > 0.0 && keptVersion < unitVersion)
    {
        const auto answer = Dialogs::askChoice (Dialogs::Kind::warning, "Firmware Upgrade",
                                                "The firmware server cannot be reached. The firmware kept from an earlier download is older than the device's ("
                                                    + juce::String (unitVersion, 2) + "):\n" + kept.describe() + "\n\nWrite the older firmware?",
                                                "Write It", "Choose a File", view.dialogParent());

        if (answer == 0)
            return KeptImage::cancelled;

        if (answer != 1)
            return KeptImage::declined;
    }
    else if (! automatic())
    {
        const auto answer = Dialogs::askChoice (Dialogs::Kind::information, "Firmware Upgrade",
                                                "The firmware server cannot be reached.\n\nWrite the firmware kept from an earlier download?\n"
                                                    + kept.describe(),
                                                "Write It", "Choose a File", view.dialogParent());

        if (answer == 0)
            return KeptImage::cancelled;

        if (answer != 1)
            return KeptImage::declined;
    }

    return KeptImage::written;
}

UpgradeSession::KeptImage UpgradeSession::loadKeptImageForTool (const FirmwareCache::Image& kept)
{
    FirmwareSupply::Image image;

    if (const auto read = FirmwareSupply::readKept (kept, image); read.failed())
    {
        showWarning ("Firmware Upgrade", read.getErrorMessage() + "\nChoose a firmware file instead.");
        return KeptImage::declined;
    }

    // The tool writes a file: a copy of exactly the bytes checked.
    const auto copy = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("firmware", ".bin");

    if (! SafeFile::replaceWithData (copy, image.bytes.getData(), image.bytes.getSize()))
    {
        showWarning ("Firmware Upgrade", "Could not write " + copy.getFullPathName());
        return KeptImage::declined;
    }

    g_filepath_of_fw = copy.getFullPathName();
    downloadedForTool = copy;
    fwFile = copy;
    imageVersion = kept.version;
    keptImageHeadings (kept);
    return KeptImage::written;
}

void UpgradeSession::keptImageLoaded (const FirmwareSupply::Image& image)
{
    // The bytes checked are the bytes written: nothing is read again in between.
    fwFile = image.origin;
    midiHandler->openProgram (image.bytes, image.origin);
    imageVersion = image.version;
    keptImageHeadings (*image.kept);
}

void UpgradeSession::keptImageHeadings (const FirmwareCache::Image& kept)
{
    // Every heading of the run says what is written, up to the write's end.
    setHeading ("The firmware server cannot be reached; using " + kept.describe());
    keptImageNote = "writing the kept firmware " + kept.version + " of " + kept.fetched.formatted ("%Y-%m-%d");
    updateProgress (3);
    enableStartAndEnter (false);
}

juce::String UpgradeSession::endOfRunHeading (const juce::Result& result) const
{
    if (result.wasOk())
        return "Your firmware has been upgraded!" + (imageVersion.isNotEmpty() ? " Version " + imageVersion + "." : juce::String());

    // The unit took the image and asks to be powered off and on: that is what to do.
    if (result.getErrorMessage().startsWith ("Your firmware has been upgraded!"))
        return result.getErrorMessage();

    return "The firmware was not written whole. Check the keyboard's USB cable and power, then click \"Start\" to write it again.";
}

UpgradeSession::StepEnd UpgradeSession::step5()
{
    updateProgress (3);
    enableStartAndEnter (false);
    ensureHandler();
    view.bringToFront();
    view.keepScreenAwake (true);
    protectUI (true);

    auto result = juce::Result::ok();

    if (blhostQ)
    {
        result = BootLoaderSteps::step5 (context.upgrader);
        downloadedForTool.deleteFile();
        downloadedForTool = juce::File();
    }
    else
    {
        result = midiHandler->sendProgram();
        runStoppedBeforeErase = midiHandler->wasStoppedBeforeErase();
        midiHandler->stop();
        sleep_ms (800);
    }

    protectUI (false);
    view.keepScreenAwake (false);
    keptImageNote = {};

    // The run's end is shown at once, behind its box and after it, until the next Start: the
    // bar where the write got to (full after a success), the outcome and what to do now above
    // it, only Start live.
    const auto reached = result.wasOk() ? 1.0 : progressValue;
    lastWriteSucceeded = result.wasOk();

    if (result.wasOk())
        updateProgress (4);

    SetTitle ({}, false);
    updateProgress (-1);
    progressValue = reached;
    selectedDevice = {};
    upgradeDevice = {};
    setHeading (endOfRunHeading (result));

    if (result.wasOk())
    {
        if (! automatic())
            showInfo ("Firmware Upgrade Success", "Your firmware has been upgraded!");

        return StepEnd::waitForUser();
    }

    showWarning ("Firmware Upgrade Error", result.getErrorMessage());
    return StepEnd::failed (result.getErrorMessage());
}

} // namespace orvik
