#pragma once

namespace orvik
{

/** The step texts of the wizard. */
struct UpgradeHelpers
{
    static constexpr int numSteps = 5;
    static juce::String buttonNameForStep (int index, bool online);
    static juce::String descriptionForStep (int index, bool online);

    /** Flips a flag for as long as it lives. */
    struct ScopedFlag
    {
        explicit ScopedFlag (bool& f) : flag (f)    { flag = ! flag; }
        ~ScopedFlag()                                { flag = ! flag; }
        bool& flag;
    };
};


/** What the running of an upgrade needs from the window that shows it. */
struct UpgradeView
{
    virtual ~UpgradeView() = default;

    /** The session's state changed: show its buttons and progress again. */
    virtual void showSessionState() = 0;

    /** The name of the window the wizard sits in. */
    virtual void setWindowName (const juce::String& name) = 0;

    /** A note the window's name carries after whatever the steps name it (a quit the system
        asked for that waits for the run to end); empty for none. */
    virtual void setQuitNote (const juce::String&) {}

    /** The text above the progress bar. */
    virtual void setHeadingText (const juce::String& text) = 0;

    /** The description of a step (0 to 4) as the state of the run makes it read. */
    virtual void setStepDescription (int, const juce::String&) {}

    virtual void bringToFront() = 0;

    /** Keeps the screen saver off while the firmware is written (true), lets it run again after. */
    virtual void keepScreenAwake (bool) {}

    /** What the session's choosers and boxes are centred on. */
    virtual WindowPart dialogParent() = 0;
};

//==============================================================================
/** One run of the upgrade, as whoever starts it asks for it. */
struct UpgradeRequest
{
    /** How the steps follow each other. asTheKeysSay: automatic and serial mode as the
        wizard's A and S keys have them, read after every step; automatic: each step that
        succeeds starts the next, one upgrade only. */
    enum class Mode { asTheKeysSay, automatic };

    /** An image already obtained and checked (its bytes are the bytes written). */
    using Image = FirmwareSupply::Image;

    int firstStep = 1;                  ///< 1 to 5
    Mode mode = Mode::asTheKeysSay;

    /** The keyboard's port, chosen by the caller: step 1 takes it instead of showing the
        chooser, step 3 takes the upgrade port the search finds. Empty: the user chooses. */
    juce::String port;

    /** The product the run is for; 0 for the one the session was made for. */
    int product = 0;

    /** An image obtained and checked before the run (tonsel-cli reads or downloads it before
        the keyboard is asked anything): step 4 loads exactly these bytes instead of asking the
        server or the user; it stays the session's image for later runs. For the keyboards
        written over MIDI. None: step 4 obtains one as the session's online switch says. */
    std::optional<Image> image;

    /** After the run, a unit it left in upgrade mode is let go, as closing the session does:
        the session is then done with the unit (for the tool, whose session makes one run). */
    bool letGoAtEnd = false;

    /** Called on the message thread as the write goes on. */
    std::function<void (const UpgradeProgress&)> onProgress;

    /** The run a step button starts: from that step, the keys deciding what follows. */
    static UpgradeRequest startingAt (int step)     { UpgradeRequest r; r.firstStep = step; return r; }
};

/** What a run ended with. */
struct UpgradeOutcome
{
    enum class Kind
    {
        written,                ///< the image was written whole
        nothingWritten,         ///< no byte of the image reached the keyboard and no warning was shown
        letGo,                  ///< the same, the unit having been put into upgrade mode and let go
        failed                  ///< the run showed a warning (a step failed) and wrote nothing whole
    };

    Kind kind = Kind::nothingWritten;
    juce::String text;                  ///< why the run ended, as the step that ended it said (also
                                        ///< for a step that ended with an information box), else
                                        ///< the warning it showed
    juce::int64 bytesWritten = 0;       ///< of the image, as the keyboard acknowledged them
    bool wasInUpgradeMode = false;      ///< the unit entered upgrade mode during the run
    bool unitLetGo = false;             ///< ... and was let go at the run's end
    bool stoppedBeforeErase = false;    ///< the write step was stopped before the erase (and said so)
};

//==============================================================================
/** Runs a firmware upgrade: the five steps, their state and what every user action does in
    each state. Not a component; the wizard shows its state and forwards its buttons and keys.

    States: idle (nothing done yet, or a run went back to the start), running (a step runs:
    its waits, its choosers and boxes, the steps that follow it in automatic mode), waitingForUser (a step
    succeeded, the next is the user's), finished (the last run wrote the firmware), failed
    (the last run's step did not reach its end).

    What each user action does (decide() is the one place that says it):

    | action                          | idle    | running          | waiting | finished | failed  |
    |---------------------------------|---------|------------------|---------|----------|---------|
    | a step button                   | perform | ignore           | perform | perform  | perform |
    | close (button, window manager)  | perform | refuse           | perform | perform  | perform |
    | Escape                          | ignore  | perform          | ignore  | ignore   | ignore  |
    | A or S (automatic, serial)      | perform | perform          | perform | perform  | perform |
    | M, O or T (online, any, test)   | perform | refuse           | perform | perform  | perform |
    | F1 (About)                      | perform | perform          | perform | perform  | perform |
    | "Update Device Name"            | perform | refuse           | perform | perform  | perform |
    | "Firmware Upgrade" again        | refuse  | refuse           | refuse  | refuse   | refuse  |
    | quit by the user (editor window)| perform | refuse           | perform | perform  | perform |
    | quit by the system (desktop, signal) | perform | later       | perform | perform  | perform |

    - Step buttons are all disabled while a step runs, so a click that still arrives (from a
      key or a queued event) is dropped, never run inside the step.
    - Closing while a step runs is refused, whatever automatic mode says: the step finishes
      with its window in sight. With no step running the window closes, and closing lets a
      unit left in upgrade mode go and removes a download kept for the boot-loader tool.
    - Escape stops the waits of the run it interrupts (and the automatic run at step 4);
      it is forgotten when that run ends and when the user starts a step, so an old Escape
      never makes a later step fail. Escape always ends serial repetition.
    - A and S decide only what happens after a step, so they are taken at any time; M, O and
      T change what a running step decides, so they wait for it to end.
    - The About box never waits inside a step: it is shown without being waited for.
    - A second wizard is never made while one exists: the existing one comes to the front.
    - The program never quits while a step runs, so a write is never cut off in the middle of
      a block and a unit never left half-written: the user's quit (the editor window's close
      button, Alt+F4, Escape in the editor) is refused with a word why; the system's (the
      desktop's quit request, SIGTERM, SIGINT, SIGHUP) is kept, and the program quits as soon
      as the run has ended (the write finished and the unit reset, or the run failed and let
      the unit go).
*/
class UpgradeSession : public UpgradeProgressListener,
                       public UpgraderNames,
                       private FirmwareSupply::Asker
{
public:
    enum class State { idle, running, waitingForUser, finished, failed };

    enum class Action { stepButton, close, escape, automaticOrSerialKey, modeKey, about, updateDeviceName, openAnotherWizard,
                        quitByUser, quitBySystem };

    enum class Response { perform, ignore, refuse, later };

    /** What an action does in a state. */
    static Response decide (Action action, State state);

    /** A session on a context: the names of UpgraderNames are its upgrader state's. */
    UpgradeSession (Context& context, int pid, bool online, UpgradeView& view);
    ~UpgradeSession() override;

    State getState() const                          { return state; }
    Response respondTo (Action action) const        { return decide (action, state); }

    /** Runs the steps from the request's first one: each step ends saying what comes next
        (another step, the user's turn, stopped, failed), and this one loop starts the next
        in automatic mode and starts over in serial mode, so the call stack is as deep at the
        twentieth serial upgrade as at the first. Refused (nothing done) while a run is under
        way. */
    UpgradeOutcome run (UpgradeRequest request);

    /** Called as each step starts, inside the loop that runs it. */
    std::function<void (int step)> onStepStarted;

    /** 1 to 5 while that step runs, 0 otherwise. */
    int getRunningStep() const                      { return runningStep; }

    /** Whether a step button is live; none is while a step runs. */
    bool isStepButtonEnabled (int index) const;

    //==============================================================================
    /** The user's step buttons: each runs its step unless one is running. */
    void doStep1();
    void doStep2();
    void doStep3();
    void doStep4();
    void doStep5();
    bool goonStep1 (int pid);


    /** The user asks to close the window; true when it may close. Refused while a step runs,
        saying why in the box the editor's close shows. */
    bool requestClose();

    /** Whether the window's Close button is live: no step runs. */
    bool mayCloseNow() const                        { return respondTo (Action::close) == Response::perform; }

    /** The program is asked to quit; true when it may quit now. Otherwise the user's request
        is refused with a message, and the system's kept: quitWhenSafe is called (on the
        message thread) once the running step has ended. */
    bool requestQuit (bool bySystem, std::function<void()> quitWhenSafe);

    /** What closing does: a unit left in upgrade mode is let go, a kept download removed. */
    void closeDown();

    /** A key as the wizard reads it: a character (letters in either case), Escape or F1. */
    struct Key
    {
        enum class Special { none, escape, f1 };
        int character = 0;
        Special special = Special::none;
    };

    /** A key of the wizard; true when it was one of its keys. */
    bool keyPressed (Key key);

    void showAbout();
    void explainDeviceNames();

    //==============================================================================
    void updateProgress (int step);
    void updateButtonEnablement();
    void protectUI (bool protect);
    void enableStartAndEnter (bool enable);
    void setHeading (const juce::String& text) override;
    void setPartialProgress2 (int step, int done, int total) override;
    void progressed (const UpgradeProgress& progress) override;
    int getUpgradePid() const override              { return pid; }
    void SetTitle (juce::String text, bool keepWindowName);
    juce::String getWindowName() const;
    void setPidAndProd (int pid);

    int getCurrentStep() const                      { return currentStep; }
    double getProgressValue() const                 { return progressValue; }
    double& progressForDisplay()                    { return progressValue; }
    juce::String getSelectedDevice() const          { return selectedDevice; }
    juce::String getUpgradeDevice() const           { return upgradeDevice; }
    juce::String getTitleText() const               { return titleText; }
    int getPid() const                              { return pid; }
    bool isOnline() const                           { return online; }

    /** What "Update Device Name" starts where the desktop has it, in the context in use; tests
        put their own here. */
    static juce::StringArray& deviceNameTools();

private:
    Context& context;
    UpgradeView& view;
    bool online, onlineDefault;
    Product product;
    int pid, pidAtOpen, pidBefore;
    juce::CriticalSection progressLock;
    int currentStep = -1;
    double progressValue = 0;
    std::array<bool, 5> buttonEnabled {};
    State state = State::idle;
    int runningStep = 0, lastStarted = 0;
    bool lastWriteSucceeded = false, closedDown = false;
    std::function<void()> quitWhenSafe;
    int answersAwaitedOutside = 0;  // boxes already waited for when the run started
    juce::String selectedDevice, upgradeDevice;
    juce::File fwFile;
    juce::File downloadedForTool;   // a download kept on disk until the tool has written it
    juce::ValueTree catalogue;
    std::unique_ptr<MidiInputHandler> midiHandler;
    juce::String titleText;

    std::optional<FirmwareSupply::Image> givenImage;   // the image a request gave, for its run and later ones

    // The run under way: what it was asked, what it met.
    UpgradeRequest request;
    juce::String runFailure;
    juce::int64 runBytesWritten = 0;
    bool runReachedUpgradeMode = false, runStoppedBeforeErase = false;

    /** What a step ends with: go on with another step (if the mode starts it), the user's
        turn, stopped (cancelled, Escape, nothing to do), or failed with its text. */
    struct StepEnd
    {
        enum class Kind { next, waitForUser, stopped, failed };

        Kind kind = Kind::waitForUser;
        int nextStep = 0;
        juce::String text;

        static StepEnd then (int step)                  { return { Kind::next, step, {} }; }
        static StepEnd waitForUser()                    { return { Kind::waitForUser, 0, {} }; }
        static StepEnd stopped()                        { return { Kind::stopped, 0, {} }; }
        static StepEnd failed (const juce::String& t)   { return { Kind::failed, 0, t }; }
    };

    StepEnd runOne (int step);

    /** Whether a run is under way, so that one asked for inside it (a click or a key that a
        box's loop dispatched) is refused: steps never run inside one another. */
    bool recursionCheck() const                     { return respondTo (Action::stepButton) != Response::perform; }

    /** The step the loop starts after `step` ended with `end`; 0 when the run ends. */
    int following (int step, const StepEnd& end);

    State settledState() const;
    UpgradeOutcome outcomeOfRun (const StepEnd& last) const;

    bool automatic() const;
    bool serial() const;

    void enableStart (bool enable);

    /** Step 1's search: an error, or a device the boot-loader search picked (and its
        product), or neither (the chooser is shown). */
    struct FoundDevices { juce::String error, chosenDevice; int product; };
    FoundDevices findDevices();

    /** What a run for a port the caller chose takes from a device choice: the entry named
        (-1: none), else the one shown first, if the choice's rule takes it. */
    static std::optional<int> chosenByCaller (const ListChoice& choice, int named);

    /** What the chosen device leads to: the product to go on with, or the error to report
        (and whether the user is asked to let a unit leave upgrade mode). */
    struct DeviceVerdict { int goOnWith; juce::String error; bool askToLeave; };
    DeviceVerdict judgeChosenDevice();
    StepEnd reportDevice (const DeviceVerdict& verdict);

    StepEnd step1();
    StepEnd step2();
    StepEnd step3();
    StepEnd step4();
    StepEnd step5();

    /** What the heading says once a write has ended: the outcome and what to do now. */
    juce::String endOfRunHeading (const juce::Result& result) const;

    void ensureHandler();

    /** For the boot-loader tool, when the server cannot be reached: offers the newest image
        kept from an earlier download (automatic mode takes it without asking), checks its bytes
        against the hash kept with it and gives the tool a copy of exactly those bytes. declined
        when there is none, the user chooses a file instead, or it is damaged (then deleted, and
        said so); cancelled when the user cancels or the unit is up to date. The keyboards
        written over MIDI take theirs from FirmwareSupply. */
    enum class KeptImage { written, declined, cancelled };
    KeptImage useKeptImageForTool();

    /** Whether the kept image is to be written: not when the unit already has its version; an
        older one only when the user says so; any other when the user says so or in automatic
        mode. written means go on. */
    KeptImage confirmKeptImage (const FirmwareCache::Image& kept, double unitVersion);

    KeptImage loadKeptImageForTool (const FirmwareCache::Image& kept);

    /** What a stage of step 4 ends in: the image is loaded, a file is to be picked by hand,
        or the step ends here (cancelled, refused, up to date, a failure already said). */
    enum class Obtained { image, needFile, ended };
    Obtained obtainImage();
    Obtained takeGivenImage();
    Obtained obtainFromCatalogue (bool& unreachable);
    Obtained obtainForTool();
    Obtained downloadForTool();

    /** An image from the policy, loaded for the write: exactly its bytes. */
    void imageArrived (const FirmwareSupply::Image& image);
    void keptImageLoaded (const FirmwareSupply::Image& image);
    void keptImageHeadings (const FirmwareCache::Image& kept);

    // The image policy's questions, as the wizard answers them.
    juce::Result whileWaiting (std::function<juce::Result()> work) override;
    void catalogueArrived (const juce::ValueTree& fetched, bool unreachable) override;
    std::optional<int> chooseVersion (const juce::ValueTree& entries) override;
    KeptAnswer offerKept (const FirmwareCache::Image& kept) override;
    Obtained pickImageByHand (bool serverUnreachable);
    juce::Result fetchCatalogue();
    void imageLoaded();

    /** What the offer of the kept image leads to: written, the image; declined, what is done
        instead; cancelled, the end of the step. */
    static Obtained fromKept (KeptImage kept, Obtained otherwise);
    juce::String keptImageNote;     // what the headings of a run writing a kept image add
    juce::String imageVersion;      // the version of the image the run writes, where known
    /** Why the window or the program does not close while a step runs, in a box not waited for. */
    void sayUpgradeIsUnderWay();

    /** Step 4's description: the one given at the start, or, once the server was found
        unreachable, the way to a file of one's own. */
    void describeStep4 (bool serverUnreachable);

    void showInfo (const juce::String& title, const juce::String& text)     { Dialogs::showMessage (Dialogs::Kind::information, title, text); }
    /** A warning is a failure of the run: the outcome carries its text. */
    void showWarning (const juce::String& title, const juce::String& text)
    {
        if (runFailure.isEmpty())
            runFailure = text;

        Dialogs::showMessage (Dialogs::Kind::warning, title, text);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpgradeSession)
};

} // namespace orvik
