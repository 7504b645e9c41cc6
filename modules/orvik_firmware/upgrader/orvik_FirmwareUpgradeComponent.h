/*
 * Declares the wizard window: five step buttons, each with its labels, a progress bar bound to a
 * member value, and the data that one step leaves for the next. Clicks and keys come in through
 * the JUCE overrides, while progress comes back through the UpgradeProgressListener overrides,
 * which set the heading and the bar and supply the pid. The flags declared ahead of the class
 * belong to the module, so a new wizard finds them as the last one left them unless it resets
 * them.
 */
#pragma once

namespace orvik
{

/** The step texts of the wizard. */
struct UpgradeHelpers
{
    // The text functions number the steps from 0 to 4. An index outside that range gets "Invalid
    // Step" as its button name and an empty description.
    static constexpr int numSteps = 5;
    static juce::String buttonNameForStep (int index, bool online);
    static juce::String descriptionForStep (int index, bool online);

    /** Flips a flag for as long as it lives. */
    struct ScopedFlag
    {
        // Flips the flag instead of setting it, so a false flag reads true inside the scope and
        // false again afterwards. A second guard on the same flag would turn it back to false
        // while both live. Only a reference is kept, so the bool must outlive the guard.
        explicit ScopedFlag (bool& f) : flag (f)    { flag = ! flag; }
        ~ScopedFlag()                                { flag = ! flag; }
        bool& flag;
    };
};

/** Module-level state of the wizard that outlives any one wizard. */
extern bool bForAnyOrvik;
extern bool bResetTitle;
extern bool protectUiQ;
extern int _num_UpgradeSuccess;

//==============================================================================
/** The five-step firmware upgrade wizard. */
class FirmwareUpgradeComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public UpgradeProgressListener
{
public:
    FirmwareUpgradeComponent (int pid, bool online);
    ~FirmwareUpgradeComponent() override;

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    void doStep1();
    void doStep2();
    void doStep3();
    void doStep4();
    void doStep5();
    bool goonStep1 (int pid);

    void updateProgress (int step);
    void updateButtonEnablement();
    void protectUI (bool protect);
    void setHeading (const juce::String& text) override;
    void setPartialProgress2 (int step, int done, int total) override;
    int getUpgradePid() const override              { return pid; }
    void SetTitle (juce::String text, bool keepWindowName);
    juce::String getWindowName() const;
    void setPidAndProd (int pid);
    void showAboutDlg();
    void quit();

    static bool isFwugDevice (const juce::String& name);
    // The orvik:: prefix matters: inside the class the plain name finds this member first, and the
    // call would recurse without end. The same holds for the next function.
    static bool resetAllFwug0()                      { return orvik::resetAllFwug0(); }
    static int getNumsOf_Fwug_and_Prod (int pid, int base)   { return orvik::getNumsOf_Fwug_and_Prod (pid, base); }

    static juce::String getProjName()                { return "Orvik Firmware Upgrader"; }
    static juce::String getProjVersion()             { return upgraderVersion; }
    static juce::String getProjYear()                { return "2018-2023"; }

    // What the wizard shows, for tests and the About box.
    int getCurrentStep() const                       { return currentStep; }
    double getProgressValue() const                  { return progressValue; }
    juce::String getHeading() const                  { return headingLabel.getText(); }
    // There is no range check: i must be 0 to 4, and the button must already have been created,
    // because the pointer is dereferenced at once.
    juce::TextButton& getStepButton (int i)          { return *stepButtons[(size_t) i]; }
    juce::Label& getDescription (int i)              { return *descriptions[(size_t) i]; }
    juce::String getSelectedDevice() const           { return selectedDevice; }
    juce::String getUpgradeDevice() const            { return upgradeDevice; }
    juce::String getTitleText() const                { return titleText; }
    int getPid() const                               { return pid; }

private:
    bool online, onlineDefault;
    Product product;
    int pid, pidAtOpen;
    std::array<std::unique_ptr<juce::Label>, 5> titles, captions, descriptions;
    std::array<std::unique_ptr<juce::TextButton>, 5> stepButtons;
    juce::TextButton updateNameButton { "Update Device Name" };
    juce::Label noteLabel, hintLabel, headingLabel;
    juce::CriticalSection progressLock;
    // Starts at -1, one below the first zero-based step index.
    int currentStep = -1;
    double progressValue = 0;
    // The bar keeps a reference to progressValue and polls it. Members are built in declaration
    // order and destroyed in reverse, so progressValue has to stay declared above the bar.
    juce::ProgressBar progressBar { progressValue };
    juce::String selectedDevice, upgradeDevice;
    juce::File fwFile;
    juce::File downloadedForTool;   // a download kept on disk until the tool has written it
    int pidBefore;
    juce::ValueTree catalogue;
    std::unique_ptr<MidiInputHandler> midiHandler;
    juce::String titleText;
    // JUCE shows tooltips only while a TooltipWindow exists, so this object has to live as long as
    // the tips are wanted.
    std::unique_ptr<juce::TooltipWindow> tooltips;

    void ensureHandler();
    void enableStartAndEnter (bool enable);
    void showInfo (const juce::String& title, const juce::String& text)     { Dialogs::showMessage (Dialogs::Kind::information, title, text); }
    void showWarning (const juce::String& title, const juce::String& text)  { Dialogs::showMessage (Dialogs::Kind::warning, title, text); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpgradeComponent)
};

} // namespace orvik
