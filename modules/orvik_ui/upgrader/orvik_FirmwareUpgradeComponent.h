#pragma once

namespace orvik
{

//==============================================================================
/** The five-step firmware upgrade wizard: shows its UpgradeSession's state and forwards its
    buttons and keys to it. The step functions are the session's. */
class FirmwareUpgradeComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 private UpgradeView
{
public:
    FirmwareUpgradeComponent (int pid, bool online, Context& context = Context::current());
    ~FirmwareUpgradeComponent() override;

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // These go straight to the session; the keyboard focus moves to the next step only when a
    // click comes through buttonClicked().
    void doStep1()                                   { session.doStep1(); }
    void doStep2()                                   { session.doStep2(); }
    void doStep3()                                   { session.doStep3(); }
    void doStep4()                                   { session.doStep4(); }
    void doStep5()                                   { session.doStep5(); }
    bool goonStep1 (int newPid)                      { return session.goonStep1 (newPid); }

    // These act on the session, not on the widgets. The heading's label, for one, is written by
    // setHeadingText() below, not by setHeading().
    void updateProgress (int step)                   { session.updateProgress (step); }
    void updateButtonEnablement()                    { session.updateButtonEnablement(); }
    void protectUI (bool protect)                    { session.protectUI (protect); }
    void setHeading (const juce::String& text)       { session.setHeading (text); }
    void setPartialProgress2 (int step, int done, int total)  { session.setPartialProgress2 (step, done, total); }
    void SetTitle (juce::String text, bool keepWindowName)    { session.SetTitle (text, keepWindowName); }
    juce::String getWindowName() const               { return session.getWindowName(); }
    void setPidAndProd (int newPid)                  { session.setPidAndProd (newPid); }
    void showAboutDlg()                              { session.showAbout(); }
    void quit();

    /** Whether the window may close now; the dialog that holds the wizard asks. */
    bool mayClose()                                  { return session.requestClose(); }

    // The orvik:: is needed in these three: without it the name would find the member itself,
    // which would call itself without end.
    static bool isFwugDevice (const juce::String& name)      { return orvik::isFwugDevice (name); }
    static bool resetAllFwug0()                      { return orvik::resetAllFwug0(); }
    static int getNumsOf_Fwug_and_Prod (int pid, int base)   { return orvik::getNumsOf_Fwug_and_Prod (pid, base); }

    static juce::String getProjName()                { return upgraderName; }
    static juce::String getProjVersion()             { return upgraderVersion; }
    static juce::String getProjYear()                { return upgraderYears; }

    // What the wizard shows, for tests and the About box.
    UpgradeSession& getSession()                     { return session; }
    int getCurrentStep() const                       { return session.getCurrentStep(); }
    double getProgressValue() const                  { return session.getProgressValue(); }
    juce::String getHeading() const                  { return headingLabel.getText(); }
    juce::TextButton& getStepButton (int i)          { return *stepButtons[(size_t) i]; }
    juce::TextButton& getUpdateNameButton()          { return updateNameButton; }
    juce::TextButton& getCloseButton()               { return closeButton; }
    juce::Label& getDescription (int i)              { return *descriptions[(size_t) i]; }
    juce::String getSelectedDevice() const           { return session.getSelectedDevice(); }
    juce::String getUpgradeDevice() const            { return session.getUpgradeDevice(); }
    juce::String getTitleText() const                { return session.getTitleText(); }
    int getPid() const                               { return session.getPid(); }

private:
    std::array<std::unique_ptr<juce::Label>, 5> titles, captions, descriptions;
    std::array<std::unique_ptr<juce::TextButton>, 5> stepButtons;
    juce::TextButton updateNameButton { "Update Device Name" };
    juce::TextButton closeButton { "Close" };
    juce::Label noteLabel, hintLabel, headingLabel;
    UpgradeSession session;
    juce::ProgressBar progressBar { session.progressForDisplay() };
    std::unique_ptr<HoverTooltips> tooltips;

    void showSessionState() override;
    void setWindowName (const juce::String& name) override;
    void setQuitNote (const juce::String& note) override;
    juce::String windowName, quitNote;
    void setHeadingText (const juce::String& text) override     { headingLabel.setText (text, juce::dontSendNotification); }
    void setStepDescription (int index, const juce::String& text) override;
    void bringToFront() override                                { toFront (true); }
    WindowPart dialogParent() override                          { return this; }
    void keepScreenAwake (bool awake) override;

    // A copy could not work: the session and the buttons' listener lists refer to this very
    // object.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpgradeComponent)
};

} // namespace orvik
