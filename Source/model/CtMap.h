#pragma once

#include <vask_vocabulary/vask_vocabulary.h>

//==============================================================================
/** Orders control nodes by ascending identifier. */
struct ControlSorter
{
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const;
};

//==============================================================================
/** A handle over the tree of one mode's mapping. Copies share the same nodes. */
class CtMap
{
public:
    /** A factory map of Cubase. */
    CtMap();

    /** A factory map of the given mode. Building an MCP map also rewrites the live byte tables. */
    explicit CtMap (CtMode mode);

    /** A handle to an existing tree; nothing is read, checked or changed. */
    explicit CtMap (const juce::ValueTree& t);

    ~CtMap() = default;

    /** Rebuilds the skeleton: Cubase's mode and name, and 35 blank controls. */
    void addMissingProperties();

    /** Writes the factory attributes, and for MCP modes the live tables' factory image. */
    void setDefaultValues();

    void reset()                                        { setDefaultValues(); }

    /** Gives what this map does not say the values of the factory map of its mode: a control
        it does not list, a property a control or the map leaves out. What it says stays. */
    void completeFrom (const CtMap& factory, juce::UndoManager* undoManager = nullptr);

    CtMode getCtMode() const;
    int getNumControls() const                          { return numControlIds; }
    juce::ValueTree getControl (int index) const;
    juce::ValueTree getControlById (int id) const;

    /** Sorts the control nodes by kind into the arrays; they are appended to, not cleared. */
    void getControls (juce::Array<juce::ValueTree>& buttons,
                      juce::Array<juce::ValueTree>& pedalsAndWheels,
                      juce::Array<juce::ValueTree>& jogWheels,
                      juce::Array<juce::ValueTree>& faders,
                      juce::Array<juce::ValueTree>& pianos) const;

    juce::ValueTree getState() const                    { return tree; }

private:
    juce::ValueTree tree;
};
