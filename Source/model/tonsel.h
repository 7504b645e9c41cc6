#pragma once

#include "SettingsStore.h"
#include "History.h"
#include "MappingFiles.h"
#include "MappingTransfer.h"
#include "ProgramContext.h"

//==============================================================================
/** The workspace: a map for every mode, the current mode, the product being edited and
    the output port to send to; it saves the settings when it goes. It is made on a program
    context and registers there as the context's workspace while it is the one made last
    (getInstance reads it); the tool and tests may make more, and the workspaces of a context
    share its live tables. It is the face of pieces that each do one job: the maps and
    their edits (Maps), the settings file (SettingsStore), mapping files (MappingFiles) and the
    transfer (MappingTransfer). */
class Zelmo
{
public:
    /** A workspace on a program context (the one in use unless another is given). */
    explicit Zelmo (ProgramContext& context = ProgramContext::current());
    virtual ~Zelmo();

    /** The workspace of the program context in use: the one made last of those alive on it;
        null while there is none (or no context). Never makes one. */
    static Zelmo* getInstance() noexcept;

    /** The program context the workspace was made on. */
    ProgramContext& getContext() const noexcept         { return context; }

    /** Replaces the factory workspace with the maps, mode and product kept in the settings. */
    void restoreSettings();

    /** restoreSettings for a settings file's bytes already in memory; true when they held
        maps that were taken. Nothing is read, moved or kept aside on disk. */
    bool restoreSettingsFrom (const juce::MemoryBlock& bytes);

    /** The bytes the next save of the settings writes. */
    juce::MemoryBlock settingsBytes() const;

    /** A workspace of a tool that must leave the settings alone: it never saves them. */
    void neverSaveSettings();

    CtMode getCurrentCtMode() const;
    void setCtMode (CtMode mode);

    /** Brings every control of the current map back to its mode's factory values (the keys,
        pedals and wheels too) and the live tables with it; the other maps are untouched. */
    void resetCurrentMap();

    /** Applies an edit to the current map: the one place that writes both the map's tree
        and the live tables. Refused, with the reason after the control's name and nothing
        changed, for an attribute the control does not carry or a value it does not take
        (what the boxes allow in each mode is Controls::checkAsTheBoxesDo). */
    juce::Result apply (const ControlEdit& edit);

    /** Edits of several controls as one step of the history, with its words; an edit refused
        leaves the others standing and is named in the result. */
    juce::Result applyAll (const std::vector<ControlEdit>& edits, const juce::String& words);

    /** Controls of the current map back to their mode's factory values: one step. */
    void resetControls (const juce::Array<int>& ids);

    /** The current map takes the settings of another mode's map wherever the current mode
        lets them be changed (User Defined takes them all): one step. */
    juce::Result copyMapFrom (CtMode source);

    /** Takes a checked map (a library entry) in place of its mode's map and makes that mode
        current: one step, as a load is. */
    void takeMap (const juce::ValueTree& map, const juce::String& words);

    /** Takes every mode's map and the product of a backup: one step. */
    void takeMaps (const std::vector<juce::ValueTree>& maps, orvik::PID_S pid, const juce::String& words);

    /** Takes the last change to the maps back, or does it again; the mode of that change is
        made current and the tables follow. What it was, or nothing when there is none. */
    std::optional<History::Step> undo();
    std::optional<History::Step> redo();

    /** The history of changes to the maps. */
    const History& history() const noexcept             { return pimpl->steps; }

    /** The controls of the current map whose settings differ from its mode's factory map. */
    juce::Array<int> controlsChangedFromFactory() const;

    /** Whether the current map changed since it was last sent (or since the workspace read it). */
    bool currentMapUnsent() const;
    CtMap getCurrentMap() const;

    /** The live byte tables this workspace writes and sends (its context's). */
    LiveTables& tables() noexcept;
    const LiveTables& tables() const noexcept;

    /** The factory value byte of a control in the current map's mode (Cubase's table when
        the current mode has no map). */
    int getMsVal (int id) const;

    void setPID (orvik::PID_S pid);
    orvik::PID_S getPID() const;

    /** The connection: the port this workspace sends to and follows (the user's choice in
        Connect, or the keyboard picked for them; empty for none). Empty when a workspace is
        made, never saved; this is the one way to change it (g_lastSelectedDevice and
        chosenPort() read the workspace of the program context in use). */
    void setCurrentOutputDevice (const juce::String& name);
    const juce::String& getCurrentOutputDevice() const;

    /** Whether the editor selects the control the keyboard reports; kept in the settings,
        on unless the user has turned it off. */
    bool followsKeyboard() const;
    void setFollowsKeyboard (bool shouldFollow);

    /** The size of the editor's windows the user chose, in percent of what the desktop's scale
        gives (one of SettingsStore::windowSizes), or 0 for the desktop's own; kept in the
        settings. A size that is not offered leaves the choice as it was. */
    int windowSize() const;
    void setWindowSize (int percent);

    /** The tree of all maps, as it will be saved. */
    juce::ValueTree getModes() const;

    /** What Send Data and the status line say when there is no keyboard to send to, with
        what to do about it. */
    static constexpr const char* noKeyboardText = MappingTransfer::noKeyboardText;

    /** Sends the live tables to the chosen output as the keyboard's mapping transfer. */
    juce::Result sendCurrentMapping();

    /** The product number the transfer's start message carries for a workspace pid:
        the S models without Harmek III are all addressed as 110. */
    static int transferProductNumber (int pid) noexcept   { return MappingTransfer::productNumber (pid); }

    /** The largest mapping file that loads, and the most a loaded map may take in the settings:
        eleven of them stay well inside what a restore reads. */
    static constexpr int maxMappingFileBytes = MappingFiles::maxBytes;

    /** Loads a mapping file in place of the map of the mode it names, and makes that mode current. */
    juce::Result openFile (const juce::File& file);

    /** Writes the current map to a mapping file. */
    juce::Result saveCurrentMapping (const juce::File& file);

    /** openFile for the file's bytes already in memory: the same checks, the same result;
        messages call the bytes by name. */
    juce::Result openMapping (const juce::MemoryBlock& bytes, const juce::String& name = "The mapping data");

    /** The controls (by identifier) whose numbers the last successful load found outside what
        the keyboard takes and brought into range: a channel of 99 became 16, a value of 300
        became 127. */
    juce::Array<int> controlsBroughtIntoRange() const;

    /** The bytes saveCurrentMapping writes. */
    juce::Result currentMappingBytes (juce::MemoryBlock& bytes) const;

private:
    /** Starts a step of the history that changes the current map. */
    void beginStep (const juce::String& undone, const juce::String& redone, int control = 0);
    void rememberMapsAsSent();

    /** The pieces the workspace is the face of, in the implementation object it owns. */
    struct Impl
    {
        explicit Impl (LiveTables& live) : maps (live) {}

        Maps maps;
        History steps;
        std::map<juce::String, juce::String> sentMaps;    // each mode's map as text when last sent
        SettingsStore store { maps };
        juce::Array<int> broughtIntoRange;
        juce::String port;
    };

    ProgramContext& context;
    std::unique_ptr<Impl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (Zelmo)
};

/** The port the editor sends to and follows: the connection of the workspace of the program
    context in use (the one made last of those alive on it), read only; empty while there is none. */
const juce::String& chosenPort();

/** The output port name last chosen or picked automatically: chosenPort(), read as a text
    (Zelmo::setCurrentOutputDevice changes it). */
struct LastSelectedDevice
{
    operator const juce::String&() const        { return chosenPort(); }
    bool isEmpty() const                        { return chosenPort().isEmpty(); }
    bool isNotEmpty() const                     { return chosenPort().isNotEmpty(); }
    friend bool operator== (const LastSelectedDevice&, const char* name)              { return chosenPort() == name; }
    friend bool operator== (const LastSelectedDevice&, const juce::String& name)      { return chosenPort() == name; }
    friend std::ostream& operator<< (std::ostream& out, const LastSelectedDevice&)     { return out << chosenPort(); }
};

extern const LastSelectedDevice g_lastSelectedDevice;

