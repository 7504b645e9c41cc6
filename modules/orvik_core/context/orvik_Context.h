#pragma once

namespace orvik
{

/**
    Everything a program built on the core holds for its whole run, in one object the program
    makes (the editor's application, the tool's main, the simulator, a test) and hands to what
    needs it: the upgrader's values, who answers and who shows the boxes, the MIDI service in
    use, the firmware server's address, the names the program files its data under, the wait
    clock and the connection to the desktop's real-time service.

    The owners that do the work (UpgradeSession, the workspace, the tool's commands) take the
    context they run on. The seams below them (Dialogs, MidiPorts, FirmwareServer,
    FirmwareCache, the waits) read the context in use: the one made last of those alive,
    whatever order they end in (InUse). Two contexts in one process never see each other's
    values, and one that ends leaves the others as they were.

    Contexts are made and ended on the message thread (or before it runs), while no worker of
    theirs runs; their values are touched where their seams say.
*/
class Context
{
public:
    Context();
    ~Context();

    /** The context in use: the one made last of those alive. A program makes one before it
        does anything else; there is always one while its code runs. */
    static Context& current() noexcept;

    /** Whether a context is alive. */
    static bool exists() noexcept;

    //==============================================================================
    /** The upgrader's switches, what a run leaves and the boot-loader's path and limits. */
    UpgraderState upgrader;

    /** The dialog seam's slots (Dialogs). */
    struct DialogSlots
    {
        Dialogs::Answerer* answerer = nullptr;     ///< answers in the user's place (tests, the tool)
        Dialogs::Presenter* presenter = nullptr;   ///< shows boxes where there are windows
        std::atomic<int> awaited { 0 };            ///< boxes and choosers now waited for
    };

    DialogSlots dialogs;

    /** The MIDI port layer's state (MidiPorts). */
    struct MidiSlots
    {
        std::atomic<MidiPortService*> installed { nullptr };   ///< put in place by a ScopedService
        std::mutex systemLock;
        std::unique_ptr<MidiPortService> system;                ///< the operating system's, made when first used
        std::mutex watcherLock;
        std::shared_ptr<void> watcher;                          ///< compares the port lists while anyone listens
    };

    MidiSlots midi;

    /** The firmware server's base address put in place of the maker's (FirmwareServer), or
        empty for the maker's. */
    juce::String firmwareServerAddress;

    /** The names the program files its data under, set once at the start. */
    struct Names
    {
        juce::String cache { "Tonsel" };           ///< FirmwareCache::programName
        juce::String settings { "Tonsel" };        ///< Settings::applicationName
        juce::String instance { "Tonsel" };        ///< InstanceHandOver::identity
        bool settingsOnlyRead = false;             ///< Settings::onlyRead
    };

    Names names;

    /** What the program's waits have waited and how the last paced transfer was scheduled. */
    struct WaitSlots
    {
        std::atomic<juce::int64> waitedMs { 0 };
        std::mutex schedulingLock;
        juce::String lastScheduling { "normal (no transfer yet)" };
    };

    WaitSlots wait;

    /** The connection to the desktop's real-time service, opened when a transfer first needs
        it and closed with the context (RealtimeService). */
    struct RealtimeSlots
    {
        std::mutex lock;
        std::shared_ptr<void> bus;
        std::atomic<bool> serviceWentSilent { false };
    };

    RealtimeSlots realtime;

    /** How often the boot-loader tool's runs were told to end (ToolProcess::endAllRunning): a
        run that sees it change ends its tool. */
    std::atomic<int> toolEndings { 0 };

    /** The windows' record of the upgrade wizard on screen, kept by the windows' module. */
    std::shared_ptr<void> wizardWindow;

private:

    JUCE_DECLARE_NON_COPYABLE (Context)
};

} // namespace orvik
