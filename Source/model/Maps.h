#pragma once

#include "CtMap.h"

/** Every mode's map, which of them is current and the product they are for: the one place that
    writes the maps and the live tables together. Whenever the current map changes (a mode
    switch, a load, a restore, a reset) the tables are written from the maps, and an edit
    writes its control's node and bytes at once, so what the editor shows (it reads the live
    tables), what Save File writes (the current map) and what Send Data sends (the live tables)
    agree: the keys, pedals and wheels in every mode, and every control of User Defined. */
class Maps
{
public:
    /** The factory maps of every mode, the first one's mode (Cubase) current. */
    explicit Maps (LiveTables& tables);

    /** The tree of all maps, as it is saved. */
    juce::ValueTree& tree() noexcept                { return modes; }
    const juce::ValueTree& tree() const noexcept    { return modes; }

    juce::ValueTree current() const                 { return currentMap; }
    CtMode currentMode() const                      { return mode; }
    juce::ValueTree findMode (CtMode m) const;

    void setCurrentMode (CtMode m);

    /** Every control of the current map back to its mode's factory values, the tables with it.
        Changes to the trees are recorded by the undo manager when one is given, as below. */
    void resetCurrent (juce::UndoManager* undoManager = nullptr);

    /** One control of the current map back to its mode's factory values, its bytes with it. */
    void resetControl (int id, juce::UndoManager* undoManager = nullptr);

    /** Applies an edit to the current map: its control's node and, where the control has
        bytes in this mode, the live tables. Refused (nothing changed), with the reason after
        the control's name, for an attribute the control does not carry or a value outside
        what it takes. */
    juce::Result apply (const ControlEdit& edit, juce::UndoManager* undoManager = nullptr);

    /** Puts a map in place of the map of its mode and makes that mode current. */
    void replace (juce::ValueTree map, juce::UndoManager* undoManager = nullptr);

    /** Writes the live tables from the maps again, as every change of the current map does
        (after the trees were changed behind the maps' back: an undo, a redo). */
    void bringTablesIntoStep();

    /** Takes a whole tree of maps (a restore) and its current mode. */
    void replaceAll (juce::ValueTree restored);

    void setPid (orvik::PID_S p);
    orvik::PID_S pid() const noexcept               { return product; }

    /** The product the maps were stored for, when it is one the editor knows; otherwise 0. */
    orvik::PID_S storedPid() const;

    /** A copy of the factory map of a mode (built once per process, from the factory tables). */
    static juce::ValueTree factoryMapFor (CtMode m);

    /** Gives what a map leaves out its mode's factory values. */
    static void completeFromFactory (juce::ValueTree map);

    /** Sets every number of the map's controls that lies outside what the keyboard takes (or
        is no number) to the nearest value it takes; the controls changed, by identifier. */
    static juce::Array<int> bringIntoRange (juce::ValueTree map);

    LiveTables& live;

private:

    juce::ValueTree modes { Tags::modes };
    juce::ValueTree currentMap;
    CtMode mode { CtMode::cubase };
    orvik::PID_S product = orvik::PID_TONVELA_3S_HK3;
};
